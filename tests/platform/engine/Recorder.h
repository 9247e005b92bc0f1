/*
 * Records hook calls as text so tests can compare their order and number. Each hook appends a line
 * to one log shared by all recorders, and a filter picks out the lines of one hook. The log lasts
 * for the whole process, so tests must clear it themselves.
 */
#pragma once
// A behaviour that writes every hook it receives into a shared log as "<object>.<label>:<Hook>".
#include <string>
#include <vector>

#include "platform/engine/Engine.h"

namespace enginetest {

inline std::vector<std::string>& Trail() {
    static std::vector<std::string> log;
    return log;
}

class Recorder : public engine::Behaviour {
public:
    Recorder() = default;
    explicit Recorder(std::string l) : label(std::move(l)) {}
    std::string label = "R";
    void OnCreate() override { Add("Create"); }
    void OnEnable() override { Add("Enable"); }
    void OnDisable() override { Add("Disable"); }
    void OnStart() override { Add("Start"); }
    void OnUpdate() override { Add("Update"); }
    void OnFixedUpdate() override { Add("Fixed"); }
    void OnLateUpdate() override { Add("Late"); }
    void OnDestroyed() override { Add("Destroyed"); }
    void Add(const char* hook) { Trail().push_back(gameObject()->name() + "." + label + ":" + hook); }
};

// Only the lines that end in ":<hook>".
inline std::vector<std::string> Only(const std::string& hook) {
    std::vector<std::string> r;
    // The length check keeps the index of the colon from wrapping below zero. For "C.R:Destroyed"
    // and "Destroyed", 13 - 9 - 1 gives index 3, the colon.
    for (auto& l : Trail())
        if (l.size() > hook.size() && l.compare(l.size() - hook.size(), hook.size(), hook) == 0 &&
            l[l.size() - hook.size() - 1] == ':')
            r.push_back(l);
    return r;
}

}  // namespace enginetest
