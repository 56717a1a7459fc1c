#include "sources/WorktreeDiscovery.h"

#include <QString>

#include <cstdlib>

namespace sorvaline::WorktreeDiscovery {

namespace {

std::string withoutTrailingSlash(std::string path)
{
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

std::string lowered(const std::string& text)
{
    return QString::fromStdString(text).toLower().toStdString();
}

} // namespace

std::set<std::string> normalizedPath(const std::filesystem::path& url)
{
    std::set<std::string> forms;
    const std::string given = withoutTrailingSlash(url.lexically_normal().string());
    forms.insert(given);
    if (char* resolved = ::realpath(url.c_str(), nullptr)) {
        forms.insert(withoutTrailingSlash(resolved));
        std::free(resolved);
    }
    for (const std::string& form : std::set<std::string>(forms))
        for (const char* top : {"/tmp", "/var", "/etc"})
            if (form == top || form.starts_with(std::string(top) + '/'))
                forms.insert("/private" + form);
    for (const std::string& form : std::set<std::string>(forms))
        if (form.starts_with("/private/"))
            forms.insert(form.substr(8));
    return forms;
}

bool pathContainsComponent(const std::set<std::string>& forms, const std::vector<std::filesystem::path>& paths)
{
    for (const std::filesystem::path& path : paths) {
        const std::string candidate = lowered(path.string());
        for (const std::string& form : forms) {
            const std::string lowForm = lowered(form);
            if (candidate == lowForm || candidate.starts_with(lowForm + '/'))
                return true;
        }
    }
    return false;
}

} // namespace sorvaline::WorktreeDiscovery
