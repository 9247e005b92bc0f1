#pragma once
// HandlerCall: a call bound in content data, e.g. the onClick of a button: a target (a component or a game
// object of the same document), a handler name registered for the target's type, and a fixed argument (none,
// int, float, text, bool or an object). The target and handler are resolved when the document is loaded, so a
// wrong name fails the load instead of the click.
//
// JSON: {"target": {"ref": 12}, "method": "OnPlay", "arg": 3}   ("arg" omitted for handlers without one;
// {"ref": id} or null for an object argument). With "dynamic": true the argument comes from the caller
// (a slider passes its value).
#include <string>
#include <variant>
#include <vector>

#include "platform/engine/Object.h"
#include "platform/engine/Ref.h"

namespace engine {

enum class HandlerArgKind { None, Int, Float, String, Bool, Object };
using HandlerArg = std::variant<std::monostate, int, float, std::string, bool, Object*>;

struct HandlerInfo;

struct HandlerCall {
    Ref<Object> target;
    std::string method;
    HandlerArg argument;
    bool dynamic = false;
    const HandlerInfo* handler = nullptr;  // resolved

    // Resolves target + method through the type registry; false with an error message when there is no such
    // handler or the argument does not fit.
    bool Bind(Object* target, std::string method, HandlerArg argument = {}, std::string* error = nullptr);
    // Calls with the stored argument (or `dynamicArgument` for dynamic calls). Does nothing when the target is
    // gone. Returns whether the handler ran.
    bool Invoke() const;
    bool Invoke(const HandlerArg& dynamicArgument) const;
};

// Calls each in order.
void InvokeAll(const std::vector<HandlerCall>& calls);
void InvokeAll(const std::vector<HandlerCall>& calls, const HandlerArg& dynamicArgument);

}  // namespace engine
