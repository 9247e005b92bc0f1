#pragma once
// Writes small bundle files (zip archives) for the bundle tests.
#include <zip.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace bundletest {

using Entries = std::vector<std::pair<std::string, std::string>>;  // entry name, content

inline bool WriteZip(const std::filesystem::path& file, const Entries& entries) {
    std::filesystem::create_directories(file.parent_path());
    int err = 0;
    zip_t* z = zip_open(file.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (!z) return false;
    for (const auto& [name, content] : entries) {
        zip_source_t* s = zip_source_buffer(z, content.data(), content.size(), 0);
        if (!s || zip_file_add(z, name.c_str(), s, ZIP_FL_OVERWRITE) < 0) {
            if (s) zip_source_free(s);
            zip_discard(z);
            return false;
        }
    }
    return zip_close(z) == 0;
}

// A template document of one empty object with the given name.
inline std::string TemplateText(const std::string& name) {
    return R"({"id": 1, "name": ")" + name + R"("})";
}

}  // namespace bundletest
