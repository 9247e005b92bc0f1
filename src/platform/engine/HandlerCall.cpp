/*
 * Binds a handler name to a target object through the type registry and later calls it with a
 * fixed or caller-supplied argument. Bind checks everything before it stores anything, so a failed
 * bind leaves the call as it was. Invoke looks the handler up again by name for the live target
 * and reports a call that cannot run by returning false.
 */
#include "platform/engine/HandlerCall.h"

#include "platform/engine/TypeRegistry.h"
#include "platform/io/Log.h"

namespace engine {

namespace {
bool ArgFits(HandlerArgKind kind, const HandlerArg& a) {
    switch (kind) {
        case HandlerArgKind::None: return std::holds_alternative<std::monostate>(a);
        case HandlerArgKind::Int: return std::holds_alternative<int>(a);
        // An int passes unconverted: 3 for a Float handler reaches the handler's call still
        // holding an int.
        case HandlerArgKind::Float: return std::holds_alternative<float>(a) || std::holds_alternative<int>(a);
        case HandlerArgKind::String: return std::holds_alternative<std::string>(a);
        case HandlerArgKind::Bool: return std::holds_alternative<bool>(a);
        case HandlerArgKind::Object:
            return std::holds_alternative<Object*>(a) || std::holds_alternative<std::monostate>(a);
    }
    return false;
}
}  // namespace

bool HandlerCall::Bind(Object* t, std::string m, HandlerArg arg, std::string* error) {
    auto fail = [&](std::string msg) {
        if (error) *error = std::move(msg);
        return false;
    };
    if (!t) return fail("no target");
    const TypeInfo* info = TypeRegistry::FindFor(*t);
    if (!info) return fail("the target's type is not registered");
    void* p = info->fromObject ? info->fromObject(t) : nullptr;
    const HandlerInfo* h = info->FindHandler(m, p);
    if (!h) return fail("no handler '" + m + "' on " + info->name);
    // A dynamic call gets its argument later, so the flag must be set before Bind to skip this
    // check.
    if (!dynamic && !ArgFits(h->arg, arg)) return fail("the argument does not fit handler '" + m + "'");
    target = t;
    method = std::move(m);
    argument = std::move(arg);
    handler = h;
    return true;
}

// For a dynamic call this passes the stored argument as the caller's.
bool HandlerCall::Invoke() const { return Invoke(argument); }

bool HandlerCall::Invoke(const HandlerArg& dynamicArgument) const {
    Object* t = target.get();
    if (!t || !handler) return false;
    const HandlerArg& a = dynamic ? dynamicArgument : argument;
    if (!ArgFits(handler->arg, a)) {
        Log::Errorf("handler '{}' on '{}': the argument does not fit", method, t->name());
        return false;
    }
    const TypeInfo* info = TypeRegistry::FindFor(*t);
    if (!info || !info->fromObject) return false;
    void* p = info->fromObject(t);
    const HandlerInfo* h = info->FindHandler(method, p);
    if (!h) return false;
    h->call(p, a);
    return true;
}

void InvokeAll(const std::vector<HandlerCall>& calls) {
    // Iterates over a copy, so a handler may change or free the original list while it runs.
    for (const auto& c : std::vector<HandlerCall>(calls)) c.Invoke();
}

void InvokeAll(const std::vector<HandlerCall>& calls, const HandlerArg& dynamicArgument) {
    for (const auto& c : std::vector<HandlerCall>(calls)) c.Invoke(dynamicArgument);
}

}  // namespace engine
