#pragma once
// Asset: something loaded by path (data assets, templates, and kinds other layers register: textures, clips...).
// DataAsset: the base of data assets whose serialised fields come from a JSON document.
#include <string>

#include "platform/engine/Object.h"

namespace engine {

class Asset : public Object {
public:
    // Resource path without extension ("ScriptableObjects/Cars"); empty for assets made at run time.
    const std::string& path() const { return path_; }
    void SetPath(std::string path) { path_ = std::move(path); }

private:
    std::string path_;
};

class DataAsset : public Asset {
public:
    // Runs once after the fields were read from the document (or on a fresh asset made in code).
    virtual void OnCreate() {}
};

}  // namespace engine
