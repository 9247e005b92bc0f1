// wrk_bundler: packs the asset bundles of the streaming-assets folder from recipes.
//
//   wrk_bundler <recipe.json> <output folder> [--root <folder that recipe paths are relative to>]...
// With several roots, a recipe path is looked up in each root in turn (the first that has the file wins), so a
// generated file of the build folder and a hand-written one of the source tree are named the same way.
//
// A recipe names the bundle file and what goes into it:
//   {
//     "bundle": "cars.bundle",
//     "items": {                       // numbered assets made from one template text
//       "prefix": "Car_", "suffix": "", "extension": "json",
//       "count": 92,                   // or "countFrom": {"file": "...json", "pointer": "/cars"} (array length)
//       "template": "tools/bundler/recipes/car.json"   // "${n}" and "${name}" are replaced per item
//     },
//     "files": [ {"name": "Default", "source": "path/to/file.json"} ]   // extra assets copied as they are
//   }
// The archive is written to a temporary file and renamed over the old one, so parallel builds never see a half
// written bundle. Entry times are fixed, so the same recipe always gives the same bytes.
#include <nlohmann/json.hpp>
#include <zip.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

bool ReadText(const fs::path& p, std::string& out) {
    std::ifstream in(p, std::ios::binary);
    if (!in) return false;
    std::ostringstream s;
    s << in.rdbuf();
    out = s.str();
    return true;
}

std::string ReplaceAll(std::string text, const std::string& what, const std::string& with) {
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
    return text;
}

struct Entry {
    std::string name;
    std::string bytes;
};

int Fail(const std::string& msg) {
    std::cerr << "wrk_bundler: " << msg << "\n";
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return Fail("usage: wrk_bundler <recipe.json> <output folder> [--root <folder>]...");
    fs::path recipePath = argv[1];
    fs::path outDir = argv[2];
    std::vector<fs::path> roots;
    for (int i = 3; i < argc; ++i) {
        if (std::string(argv[i]) != "--root") return Fail(std::string("unknown argument ") + argv[i]);
        if (i + 1 >= argc) return Fail("--root needs a folder");
        roots.emplace_back(argv[++i]);
    }
    if (roots.empty()) roots.push_back(fs::current_path());
    // The first root that holds the file; the first root when none does (the error then names that path).
    auto resolve = [&roots](const std::string& rel) {
        for (const fs::path& r : roots) {
            std::error_code ec;
            if (fs::is_regular_file(r / rel, ec)) return r / rel;
        }
        return roots.front() / rel;
    };

    std::string text;
    if (!ReadText(recipePath, text)) return Fail("cannot read recipe " + recipePath.string());
    json recipe = json::parse(text, nullptr, false);
    if (recipe.is_discarded() || !recipe.is_object()) return Fail("recipe is not a JSON object: " + recipePath.string());
    if (!recipe.contains("bundle") || !recipe["bundle"].is_string()) return Fail("recipe has no \"bundle\" name");

    std::vector<Entry> entries;
    if (recipe.contains("items")) {
        const json& items = recipe["items"];
        std::string prefix = items.value("prefix", "");
        std::string suffix = items.value("suffix", "");
        std::string ext = items.value("extension", "json");
        int count = items.value("count", 0);
        if (items.contains("countFrom")) {
            const json& from = items["countFrom"];
            std::string src;
            if (ReadText(resolve(from.value("file", "")), src)) {
                json doc = json::parse(src, nullptr, false);
                json::json_pointer ptr(from.value("pointer", ""));
                if (!doc.is_discarded() && doc.contains(ptr) && doc[ptr].is_array())
                    count = static_cast<int>(doc[ptr].size());
            }
        }
        std::string tmpl;
        if (!ReadText(resolve(items.value("template", "")), tmpl))
            return Fail("cannot read item template " + items.value("template", ""));
        for (int n = 0; n < count; ++n) {
            std::string name = prefix + std::to_string(n) + suffix;
            std::string body = ReplaceAll(ReplaceAll(tmpl, "${n}", std::to_string(n)), "${name}", name);
            entries.push_back({name + "." + ext, body});
        }
    }
    if (recipe.contains("files")) {
        for (const json& f : recipe["files"]) {
            std::string bytes;
            fs::path src = resolve(f.value("source", ""));
            if (!ReadText(src, bytes)) return Fail("cannot read " + src.string());
            std::string ext = src.extension().string();
            entries.push_back({f.value("name", src.stem().string()) + ext, bytes});
        }
    }

    fs::create_directories(outDir);
    fs::path target = outDir / recipe["bundle"].get<std::string>();
    fs::path tmp = target;
    tmp += ".tmp" + std::to_string(getpid());
    std::error_code ec;
    fs::remove(tmp, ec);
    int err = 0;
    zip_t* z = zip_open(tmp.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (!z) return Fail("cannot create " + tmp.string());
    for (const Entry& e : entries) {
        zip_source_t* s = zip_source_buffer(z, e.bytes.data(), e.bytes.size(), 0);
        zip_int64_t idx = s ? zip_file_add(z, e.name.c_str(), s, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8) : -1;
        if (idx < 0) {
            if (s) zip_source_free(s);
            zip_discard(z);
            fs::remove(tmp, ec);
            return Fail("cannot add " + e.name);
        }
        zip_file_set_mtime(z, static_cast<zip_uint64_t>(idx), 315532800 /* 1980-01-01 */, 0);
    }
    if (zip_close(z) != 0) {
        zip_discard(z);
        fs::remove(tmp, ec);
        return Fail("cannot write " + tmp.string());
    }
    fs::rename(tmp, target, ec);
    if (ec) return Fail("cannot rename " + tmp.string() + ": " + ec.message());
    std::cout << "wrk_bundler: " << target.string() << " (" << entries.size() << " assets)\n";
    return 0;
}
