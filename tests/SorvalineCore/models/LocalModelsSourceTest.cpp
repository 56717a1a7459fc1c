/*
 * Checks how locally stored AI models from Hugging Face, LM Studio, Ollama, Whisper and PyTorch
 * become scan items. Tests lay out the stores in a temporary home, run LocalModelsSource over it
 * and compare ids, texts, sizes and locks. Ollama needs the most care: its manifests point to
 * blobs by digest, and models may share blobs, so size and locking depend on reading the manifests
 * together. Times are set relative to fixtureNow, block counts and faults come from a FaultPlan,
 * and the last test uses real permissions in a child process.
 */
#include "ModelsFixtures.h"

#include "ForkedChild.h"
#include "sources/LocalModelsSource.h"
#include "texts/CopyAgentSources.h"
#include "texts/PlatformLabels.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <string>

using namespace sorvaline;
using namespace sorvaline::test;
namespace fs = std::filesystem;

namespace {

// Digests have the usual shape, "sha256:" and 64 hex digits. The different fill characters keep
// the three blobs apart.
const std::string weights = "sha256:" + std::string(64, 'a');
const std::string config1 = "sha256:" + std::string(64, '1');
const std::string config2 = "sha256:" + std::string(64, '2');
// Manifests lie below this folder as model/tag, so "llama3/latest" is expected back as the id part
// "llama3:latest".
const fs::path library = ".ollama/models/manifests/registry.ollama.ai/library";
const QString fullDiskAccessLock = PlatformLabels::keyHere(QStringLiteral("Some files here could not be read. Grant Full Disk Access to include it."));

// Builds a manifest with one config and one layer. The digests are pasted in without escaping, so
// they must not contain quotes or backslashes.
std::string manifestJson(const std::string& config, const std::string& layer)
{
    return R"({"config":{"digest":")" + config + R"("},"layers":[{"digest":")" + layer + R"("}]})";
}

// Writes the blob file for a digest and returns its path, which can be handed to
// FaultPlan::blocks.
fs::path writeBlob(const TempDir& home, const std::string& digest)
{
    std::string name = digest;
    // Index 6 is the colon after "sha256", so "sha256:aaa" becomes the file name "sha256-aaa". A
    // digest with another prefix length would be damaged here.
    name[6] = '-';
    return home.writeFile(fs::path(".ollama/models/blobs") / name, "blob");
}

// Sets a file's access and modification times to the same whole second. A failing ASSERT leaves
// only this helper, not the calling test, though the test is still marked as failed.
void setModified(const fs::path& path, const QDateTime& when)
{
    const timeval times[2] = {{time_t(when.toSecsSinceEpoch()), 0}, {time_t(when.toSecsSinceEpoch()), 0}};
    ASSERT_EQ(::utimes(path.c_str(), times), 0);
}

} // namespace

TEST(LocalModelsSource, HuggingFaceModelFoldersAreNamedByTheirFirstSeparatorOnly)
{
    TempDir home;
    // Only "models--" folders count. The prefix is dropped and the first following "--" becomes a
    // slash, so "models--org--name--large" gives "org/name--large"; "models--gpt" has no
    // organisation and gives plain "gpt".
    for (const char* folder : {"models--gpt", "models--org--name--large", "datasets--x", ".locks"})
        home.makeDir(fs::path(".cache/huggingface/hub") / folder);
    const ScanResult result = LocalModelsSource().scan(contextFor(home.path()));

    EXPECT_EQ(idsOf(result.items),
              (std::vector<QString>{"localModels.huggingface.gpt", "localModels.huggingface.org/name--large"}));
    const ScanItem& item = itemNamed(result, "localModels.huggingface.org/name--large");
    EXPECT_EQ(item.title, "org/name--large");
    EXPECT_EQ(item.urls, (std::vector<fs::path>{home / ".cache/huggingface/hub/models--org--name--large"}));
    EXPECT_EQ(item.source, SourceID::localModels);
    // Yellow and quarantined rather than green: a model can be fetched again, but that costs a
    // download, so the item must stay restorable.
    EXPECT_EQ(item.safety, SafetyLevel::yellow);
    EXPECT_EQ(item.action, ActionKind::quarantine());
    EXPECT_FALSE(item.irreversible);
    EXPECT_EQ(item.explanation.what, "A model repository that Hugging Face tools downloaded to the local cache.");
    EXPECT_EQ(item.explanation.ifRemoved,
              "Hugging Face tools can no longer load this model until you restore it or download it again.");
    // Only the opening is compared; the rest of the sentence is left open by this check.
    EXPECT_TRUE(item.explanation.howToRegain->startsWith("Restore it from quarantine within 7 days. Downloading it "
                                                         "again is a "));
}

TEST(LocalModelsSource, LMStudioModelsArePublisherEntriesInBothRoots)
{
    TempDir home;
    home.writeFile(".lmstudio/models/publisher/model.gguf", "w");
    home.makeDir(".lmstudio/models/publisher/folder");
    // Lies directly in the models folder without a publisher above it, so it must not become an
    // item.
    home.writeFile(".lmstudio/models/stray.gguf", "w");
    home.writeFile(".cache/lm-studio/models/publisher/model.gguf", "w");
    const auto processes = running({"/Applications/LM Studio.app/Contents/MacOS/LM Studio"});
    const ScanResult result = LocalModelsSource().scan(contextFor(home.path(), processes));

    // The same publisher/model.gguf exists in both roots. The store part of the id, lmstudio or
    // lmstudiocache, keeps the two items from colliding.
    EXPECT_EQ(idsOf(result.items), (std::vector<QString>{"localModels.lmstudio.publisher/folder",
                                                         "localModels.lmstudio.publisher/model.gguf",
                                                         "localModels.lmstudiocache.publisher/model.gguf"}));
    for (const ScanItem& item : result.items)
        EXPECT_EQ(item.lockReason, "LM Studio is running. Close it to clean this up.");
    EXPECT_EQ(itemNamed(result, "localModels.lmstudio.publisher/model.gguf").title, "publisher/model.gguf");
}

TEST(LocalModelsSource, WhisperFilesAreModelsAndFoldersOnlyMakeOneItem)
{
    TempDir files;
    files.writeFile(".cache/whisper/base.pt", "w");
    // Once there is a model file, a folder beside it is ignored rather than offered.
    files.makeDir(".cache/whisper/extra");
    const ScanResult withFiles = LocalModelsSource().scan(contextFor(files.path()));
    EXPECT_EQ(idsOf(withFiles.items), (std::vector<QString>{"localModels.whisper.base.pt"}));
    EXPECT_EQ(withFiles.items[0].title, "Whisper model base.pt");
    EXPECT_EQ(withFiles.items[0].urls, (std::vector<fs::path>{files / ".cache/whisper/base.pt"}));

    TempDir folders;
    folders.makeDir(".cache/whisper/large");
    const ScanResult folderOnly = LocalModelsSource().scan(contextFor(folders.path()));
    // Without any file the whole store folder is offered as one item, and the url is
    // .cache/whisper itself, not the "large" folder inside.
    EXPECT_EQ(idsOf(folderOnly.items), (std::vector<QString>{"localModels.whisper.whisper"}));
    EXPECT_EQ(folderOnly.items[0].title, "Whisper models");
    EXPECT_EQ(folderOnly.items[0].urls, (std::vector<fs::path>{folders / ".cache/whisper"}));
}

TEST(LocalModelsSource, PyTorchCacheCountsOnlyAsARealNonEmptyFolder)
{
    TempDir empty;
    // An empty cache folder has nothing to reclaim and gives no item.
    empty.makeDir(".cache/torch");
    EXPECT_TRUE(LocalModelsSource().scan(contextFor(empty.path())).items.empty());

    TempDir full;
    full.writeFile(".cache/torch/hub/checkpoints/resnet.pth", "w");
    const ScanResult result = LocalModelsSource().scan(contextFor(full.path()));
    EXPECT_EQ(idsOf(result.items), (std::vector<QString>{"localModels.torch.torch"}));
    EXPECT_EQ(result.items[0].title, "PyTorch cache");

    // A cache folder that leads elsewhere is not this home's to clean.
    TempDir linked;
    TempDir elsewhere;
    // Starts at torch because the link below stands in for .cache itself. The path
    // .cache/torch/hub then resolves to real data, so an empty result means that the link was not
    // followed.
    elsewhere.writeFile("torch/hub/checkpoints/resnet.pth", "w");
    fs::create_directory_symlink(elsewhere.path(), linked / ".cache");
    EXPECT_TRUE(LocalModelsSource().scan(contextFor(linked.path())).items.empty());
}

TEST(LocalModelsSource, TheIdleNoteAppearsFromSixtyWholeDays)
{
    TempDir home;
    // Exactly 60 * 86400 = 5184000 seconds old, which is 60 whole days. The next file is one
    // second younger, so it has completed only 59 days and gets no note.
    setModified(home.writeFile(".cache/whisper/old.pt", "w"), fixtureNow.addSecs(-60 * 86400));
    setModified(home.writeFile(".cache/whisper/recent.pt", "w"), fixtureNow.addSecs(-60 * 86400 + 1));
    const ScanResult result = LocalModelsSource().scan(contextFor(home.path()));
    EXPECT_EQ(itemNamed(result, "localModels.whisper.old.pt").explanation.what,
              "A speech recognition model that Whisper downloaded to the local cache. Not used for 60 days.");
    EXPECT_EQ(itemNamed(result, "localModels.whisper.recent.pt").explanation.what,
              "A speech recognition model that Whisper downloaded to the local cache.");
}

TEST(LocalModelsSource, OllamaModelsCountOnlyTheirOwnFilesAndNameWhatTheyShare)
{
    TempDir home;
    // Both tags list the same weights digest but have their own config, which makes the weights
    // shared and the configs private.
    const fs::path latest = home.writeFile(library / "llama3/latest", manifestJson(config1, weights));
    home.writeFile(library / "llama3/8b", manifestJson(config2, weights));
    FaultPlan plan;
    // Block counts are dictated by the plan, so the expected sizes do not depend on the file
    // system that holds the temporary folder.
    plan.blocks(latest, 1);
    plan.blocks(writeBlob(home, config1), 2);
    plan.blocks(writeBlob(home, config2), 2);
    plan.blocks(writeBlob(home, weights), 2048); // 1 MiB, shared
    const auto scope = plan.install();

    const ScanResult result = LocalModelsSource().scan(contextFor(home.path()));
    EXPECT_EQ(idsOf(result.items), (std::vector<QString>{"localModels.ollama.llama3:8b", "localModels.ollama.llama3:latest"}));
    const ScanItem& item = itemNamed(result, "localModels.ollama.llama3:latest");
    EXPECT_EQ(item.title, "ollama llama3:latest");
    // One manifest block and two config blocks, 3 * 512 = 1536 bytes. The 2048 shared blocks are
    // left out because removing this tag alone would not free them; the explanation names their
    // 1048576 bytes instead.
    EXPECT_EQ(item.size, 3 * 512);
    EXPECT_EQ(item.explanation.what, PlatformLabels::keyHere(QStringLiteral("A model that Ollama downloaded to run on this Mac.")) + " " +
                                         Copy::sharedBlobStays(2048 * 512));
    EXPECT_EQ(item.explanation.ifRemoved, "Ollama can no longer load this model until you restore it or download it again.");
    EXPECT_EQ(item.lockReason, std::nullopt);
    EXPECT_FALSE(result.partial);
}

TEST(LocalModelsSource, OneUnreadableManifestLocksEveryOllamaModel)
{
    TempDir home;
    home.writeFile(library / "llama3/latest", manifestJson(config1, weights));
    home.writeFile(library / "phi/latest", manifestJson(config2, weights));
    // Cannot be parsed, so there is no telling which blobs this model uses. Any blob might be
    // shared with it, which is why the readable models get locked too.
    home.writeFile(library / "broken/latest", "{not json");
    home.makeDir(".cache/huggingface/hub/models--gpt");
    writeBlob(home, weights);

    const ScanResult result = LocalModelsSource().scan(contextFor(home.path()));
    EXPECT_TRUE(result.partial);
    // The broken model is missing from the list, so this message is the only place where the user
    // learns of it.
    EXPECT_EQ(result.errors,
              std::vector<QString>{"Some model manifests could not be read, so those models are not listed."});
    EXPECT_EQ(idsOf(result.items), (std::vector<QString>{"localModels.huggingface.gpt", "localModels.ollama.llama3:latest",
                                                         "localModels.ollama.phi:latest"}));
    for (const char* id : {"localModels.ollama.llama3:latest", "localModels.ollama.phi:latest"}) {
        EXPECT_EQ(itemNamed(result, id).safety, SafetyLevel::locked);
        EXPECT_EQ(itemNamed(result, id).lockReason,
                  "Some Ollama model files could not be read, so shared files cannot be told apart.");
    }
    // The lock stays within the Ollama store; other stores share no blobs with it.
    EXPECT_EQ(itemNamed(result, "localModels.huggingface.gpt").lockReason, std::nullopt);

    // A running Ollama wins over the store's own lock.
    const ScanResult whileRunning =
        LocalModelsSource().scan(contextFor(home.path(), running({"/usr/local/bin/ollama"})));
    // The user can act on this reason at once, so it is shown in place of the one about unreadable
    // files.
    EXPECT_EQ(itemNamed(whileRunning, "localModels.ollama.phi:latest").lockReason,
              "Ollama is running. Close it to clean this up.");
    // An unknown process state also takes precedence over the store's own lock, and again leaves
    // the Hugging Face item alone.
    const ScanResult unknown = LocalModelsSource().scan(contextFor(home.path(), processTableUnknown()));
    EXPECT_EQ(itemNamed(unknown, "localModels.ollama.phi:latest").lockReason,
              "Could not check whether Ollama is running. Locked until the next scan.");
    EXPECT_EQ(itemNamed(unknown, "localModels.huggingface.gpt").lockReason, std::nullopt);
}

TEST(LocalModelsSource, ItemsOfAllStoresComeBackAsOneListByID)
{
    TempDir home;
    home.writeFile(".cache/whisper/tiny.pt", "w");
    home.writeFile(".cache/torch/x", "w");
    home.writeFile(".lmstudio/models/p/m", "w");
    home.makeDir(".cache/huggingface/hub/models--z");
    home.writeFile(library / "a/latest", manifestJson(config1, weights));
    const ScanResult result = LocalModelsSource().scan(contextFor(home.path()));
    // The fixture order differs from the expected one: the stores' lists are merged and sorted by
    // id, so callers see a stable order.
    EXPECT_EQ(idsOf(result.items),
              (std::vector<QString>{"localModels.huggingface.z", "localModels.lmstudio.p/m", "localModels.ollama.a:latest",
                                    "localModels.torch.torch", "localModels.whisper.tiny.pt"}));
    EXPECT_FALSE(result.partial);
    EXPECT_TRUE(result.errors.empty());
}

// Run as an ordinary user in a child, so that the permissions on disk refuse for real.
TEST(LocalModelsSource, UnreadableFoldersGiveAPartialResultNotACrash)
{
    // Changing to another user needs root. Without it the permissions below would not refuse
    // anything to the owner, so the test is skipped.
    if (!test::mayActAsAnotherUser())
        GTEST_SKIP() << "needs root: it reads as another user what the owner keeps to itself";
    TempDir home;
    home.makeDir(".cache/huggingface/hub/models--gpt");
    home.writeFile(".lmstudio/models/p/model/weights.gguf", "w");
    home.writeFile(".lmstudio/models/p/model/private/part.gguf", "w");
    home.writeFile(".cache/whisper/base.pt", "w");
    // Opens every folder to other users first, so that later refusals come only from the two
    // folders closed on purpose.
    for (const auto& entry : fs::recursive_directory_iterator(home.path()))
        if (entry.is_directory())
            fs::permissions(entry.path(), fs::perms(0755));
    // The recursive iterator does not visit its starting folder, so the home itself has to be
    // opened separately.
    fs::permissions(home.path(), fs::perms(0755));
    // Must come after the loop, which would otherwise set these two folders back to 0755. With
    // 0700 only the owner can list or enter them.
    fs::permissions(home / ".cache/huggingface/hub", fs::perms(0700));
    fs::permissions(home / ".lmstudio/models/p/model/private", fs::perms(0700));
    const ScanContext context = contextFor(home.path());

    // The child reports through a returned string, where empty means success. A gtest expectation
    // failing in a forked child would be recorded only in the child's own memory.
    const ChildVerdict verdict = runInChild([&]() -> std::string {
        // Has to happen before the scan, because root is not held back by permission bits and
        // would read everything.
        if (!dropToNobody())
            return "could not become nobody";
        const ScanResult result = LocalModelsSource().scan(context);
        if (!result.partial)
            return "the result is complete";
        // The unlistable hub folder adds the one error. The private folder inside the LM Studio
        // model adds none and shows up as that item's lock instead.
        if (result.errors != std::vector<QString>{"Some folders could not be read."})
            return "the errors are not the one listing note";
        const ScanItem* model = findItem(result.items, "localModels.lmstudio.p/model");
        if (!model || model->lockReason != fullDiskAccessLock)
            return "the partly unreadable model is not locked for Full Disk Access";
        // One failing store must not cost the items of the others.
        if (!findItem(result.items, "localModels.whisper.base.pt"))
            return "a readable store was lost";
        if (findItem(result.items, "localModels.huggingface.gpt"))
            return "an unlistable folder gave items";
        return {};
    });
    // Missing rights were already dealt with at the top, so a skip reported by the child here
    // counts as a failure.
    EXPECT_FALSE(verdict.skipped);
    EXPECT_EQ(verdict.failure, "");
}
