/*
 * Checks how an Ollama model store on disk becomes a list of models with the files each one owns.
 * The tests write manifests and blobs under a temporary home, call OllamaManifests::models on its
 * .ollama/models folder, and compare names, owned paths, shared bytes and the unreadable flag. A
 * blob used by two models must appear in neither one's paths, since removing it with one model
 * would break the other. A manifest that can't be understood must set the flag without hiding the
 * models beside it.
 */
#include "ModelsFixtures.h"

#include "sources/OllamaManifests.h"

#include <gtest/gtest.h>

#include <string>

using namespace sorvaline;
using namespace sorvaline::test;
namespace fs = std::filesystem;

namespace {

const std::string weights = "sha256:" + std::string(64, 'a');
// Same digits as weights but for case, so the two must resolve to one blob.
const std::string weightsUpper = "sha256:" + std::string(64, 'A');
const std::string config1 = "sha256:" + std::string(64, '1');
const std::string config2 = "sha256:" + std::string(64, '2');
const std::string params = "sha256:" + std::string(64, 'b');

// The sizes written here, 1 and 7, match no blob on purpose of any test: the byte counts expected
// below come from the files' disk blocks, not from the manifest.
std::string manifestJson(const std::string& config, const std::vector<std::string>& layers)
{
    std::string json = R"({"schemaVersion":2,"config":{"mediaType":"x","digest":")" + config + R"(","size":1},"layers":[)";
    for (std::size_t i = 0; i < layers.size(); ++i)
        json += (i ? "," : "") + std::string(R"({"digest":")") + layers[i] + R"(","size":7})";
    return json + "]}";
}

// Turns a digest into its blob path by replacing the colon at index 6, so "sha256:11…" becomes
// "sha256-11…". The digest must start with "sha256:"; its case is kept, so pass lower case to name
// the stored file.
fs::path blobOf(const TempDir& home, const std::string& digest)
{
    std::string name = digest;
    name[6] = '-';
    return home / ".ollama/models/blobs" / name;
}

std::vector<QString> namesOf(const OllamaManifests::Store& store)
{
    std::vector<QString> names;
    for (const OllamaModel& model : store.models)
        names.push_back(model.name);
    return names;
}

// Relative, so that it serves both writeFile, which takes paths below the home, and home /
// library.
const fs::path library = ".ollama/models/manifests/registry.ollama.ai/library";

} // namespace

TEST(OllamaManifests, ABlobSharedByTwoTagsBelongsToNeitherModel)
{
    TempDir home;
    const fs::path latest = home.writeFile(library / "llama3/latest", manifestJson(config1, {weights, params}));
    const fs::path small = home.writeFile(library / "llama3/8b", manifestJson(config2, {weights}));
    FaultPlan plan;
    // Each file holds just four characters; the plan supplies the block counts, so large sizes
    // cost no disk space. blobOf gives an absolute path, hence the step back to one relative to
    // the home.
    for (const auto& [digest, blocks] : std::vector<std::pair<std::string, long>>{{weights, 8000}, {config1, 1},
                                                                                  {config2, 2}, {params, 3}})
        plan.blocks(home.writeFile(blobOf(home, digest).lexically_relative(home.path()), "blob"), blocks);
    const auto scope = plan.install();

    const OllamaManifests::Store store = OllamaManifests::models(home / ".ollama/models");
    EXPECT_FALSE(store.unreadable);
    // The weights are named by both manifests, so they are in neither path list but count as
    // shared for both: 8000 blocks of 512 bytes, 4,096,000 in all. The configs and params have one
    // user each and go with it. The 8b tag comes first although it was written second.
    EXPECT_EQ(store.models,
              (std::vector<OllamaModel>{
                  {"llama3:8b", {small, blobOf(home, config2)}, 8000 * 512},
                  {"llama3:latest", {latest, blobOf(home, config1), blobOf(home, params)}, 8000 * 512},
              }));
}

// Ollama names blobs in lower case; a manifest that spells a digest in capitals still names the same
// blob, which another model may be using.
TEST(OllamaManifests, DigestsInEitherCaseNameAndCountTheSameBlob)
{
    TempDir home;
    const fs::path upper = home.writeFile(library / "mistral/latest", manifestJson("sha256:" + std::string(64, 'C'),
                                                                                   {weightsUpper}));
    const fs::path lower = home.writeFile(library / "mistral/v2", manifestJson(config1, {weights}));
    // Blobs exist under lower-case names alone, so the paths expected for the capital 'C' config
    // show that the digest was lowered before its file was looked up.
    for (const std::string& digest : {weights, config1, "sha256:" + std::string(64, 'c')})
        home.writeFile(blobOf(home, digest).lexically_relative(home.path()), "blob");

    const OllamaManifests::Store store = OllamaManifests::models(home / ".ollama/models");
    EXPECT_FALSE(store.unreadable);
    ASSERT_EQ(namesOf(store), (std::vector<QString>{"mistral:latest", "mistral:v2"}));
    EXPECT_EQ(store.models[0].urls, (std::vector<fs::path>{upper, blobOf(home, "sha256:" + std::string(64, 'c'))}));
    EXPECT_EQ(store.models[1].urls, (std::vector<fs::path>{lower, blobOf(home, config1)}));
    // Were the two spellings of the weights counted apart, each would seem to have a single user,
    // and both shared sizes would be zero.
    EXPECT_GT(store.models[0].sharedBytes, 0);
    EXPECT_EQ(store.models[0].sharedBytes, store.models[1].sharedBytes);

    // The hex part is lowered and its length isn't checked here, as four digits pass. The "sha256"
    // prefix itself must already be in lower case.
    EXPECT_EQ(OllamaManifests::normalizedDigest("sha256:AbC0"), "sha256:abc0");
    EXPECT_EQ(OllamaManifests::normalizedDigest("SHA256:abc0"), std::nullopt);
}

TEST(OllamaManifests, ModelNamesDropOnlyTheDefaultRegistryAndItsLibrary)
{
    using Path = std::vector<QString>;
    struct Case {
        Path path;
        QString shortName;
    };
    // The last part is the tag and follows a colon; the others are joined by slashes. "library"
    // goes only when the default registry stands before it and a model name after it: with nothing
    // but the tag left, it is itself the name. A lone tag gives ":latest", and an empty path an
    // empty name.
    const std::vector<Case> cases = {
        {{"registry.ollama.ai", "library", "llama3", "latest"}, "llama3:latest"},
        {{"registry.ollama.ai", "someone", "mymodel", "latest"}, "someone/mymodel:latest"},
        {{"hf.co", "user", "model", "q4"}, "hf.co/user/model:q4"},
        {{"registry.ollama.ai", "library", "latest"}, "library:latest"},
        {{"library", "llama3", "latest"}, "library/llama3:latest"},
        {{"latest"}, ":latest"},
        {{}, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(OllamaManifests::modelName(c.path, true), c.shortName) << c.shortName.toStdString();

    // The same model with and without the library namespace: both keep their whole paths.
    EXPECT_EQ(OllamaManifests::modelNames({{"registry.ollama.ai", "library", "llama3", "latest"},
                                           {"registry.ollama.ai", "llama3", "latest"},
                                           {"registry.ollama.ai", "library", "phi", "latest"}}),
              (std::vector<QString>{"registry.ollama.ai/library/llama3:latest", "registry.ollama.ai/llama3:latest",
                                    "phi:latest"}));
}

TEST(OllamaManifests, AManifestThatCannotBeReadSetsTheFlagAndTheOthersStillCount)
{
    struct Case {
        const char* name;
        std::string content;
    };
    // The first three rows keep a valid config, so the layer digest alone must make the manifest
    // fail. In the sha512 row the digest has the full length for its algorithm and is still
    // refused.
    const std::vector<Case> cases = {
        {"empty hex", manifestJson(config1, {"sha256:"})},
        {"other algorithm", manifestJson(config1, {"sha512:" + std::string(128, 'a')})},
        {"not hex", manifestJson(config1, {"sha256:xyz"})},
        {"no config and no layers", R"({"layers":[]})"},
        {"layer without digest", R"({"layers":[{"size":1}]})"},
        {"digest of the wrong type", R"({"config":{"digest":12}})"},
        {"layers not a list", R"({"config":{"digest":")" + config1 + R"("},"layers":{}})"},
        {"not JSON", "{"},
        {"not an object", "[]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir home;
        // A valid neighbour in every round shows that one bad manifest doesn't end the walk.
        home.writeFile(library / "good/latest", manifestJson(config1, {weights}));
        home.writeFile(library / "bad/latest", c.content);
        home.writeFile(blobOf(home, weights).lexically_relative(home.path()), "blob");

        const OllamaManifests::Store store = OllamaManifests::models(home / ".ollama/models");
        EXPECT_TRUE(store.unreadable);
        EXPECT_EQ(namesOf(store), (std::vector<QString>{"good:latest"}));
    }
}

TEST(OllamaManifests, MissingStoreHiddenFilesAndMissingBlobsAreNoFailures)
{
    TempDir home;
    // Blobs without a manifests folder: a store with nothing installed is empty, which differs
    // from one that couldn't be read.
    home.makeDir(".ollama/models/blobs");
    EXPECT_TRUE(OllamaManifests::models(home / ".ollama/models").models.empty());
    EXPECT_FALSE(OllamaManifests::models(home / ".ollama/models").unreadable);

    // Neither blob is on disk, so the model owns its manifest alone and shares 0 bytes.
    const fs::path manifest = home.writeFile(library / "qwen/latest", manifestJson(config1, {weights}));
    home.writeFile(library / ".DS_Store", "\x00\x01");
    // Lies where a tag's manifest would. Parsed as one, it would set the flag, as the "not JSON"
    // row above does.
    home.writeFile(library / "qwen/.DS_Store", "junk");
    const OllamaManifests::Store store = OllamaManifests::models(home / ".ollama/models");
    EXPECT_FALSE(store.unreadable);
    EXPECT_EQ(store.models, (std::vector<OllamaModel>{{"qwen:latest", {manifest}, 0}}));
}

TEST(OllamaManifests, AManifestFolderThatCannotBeListedSetsTheFlag)
{
    TempDir home;
    home.writeFile(library / "a/latest", manifestJson(config1, {weights}));
    home.writeFile(library / "b/latest", manifestJson(config2, {weights}));
    FaultPlan plan;
    // Both models use the same weights, so a folder that can't be listed may hide another user of
    // a blob. The flag is what tells the caller that the list may be short.
    plan.refuse(home / library / "b");
    const auto scope = plan.install();

    const OllamaManifests::Store store = OllamaManifests::models(home / ".ollama/models");
    EXPECT_TRUE(store.unreadable);
    EXPECT_EQ(namesOf(store), (std::vector<QString>{"a:latest"}));
}
