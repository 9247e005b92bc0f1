/*
 * Holds the table of registered types and uses it to fill objects from JSON. Registration enters
 * each TypeInfo by name and by C++ type; lookups then climb from a type to its registered bases,
 * adjusting the object pointer on the way. The readers find a field or handler through that table,
 * let its codec convert the value, and report failures through ReadContext, which adds the place
 * in the document. A reader returns false or clears its ok flag on failure, and its caller is
 * expected to stop there.
 */
#include "platform/engine/TypeRegistry.h"

#include <unordered_map>

#include "platform/engine/Resources.h"
#include "platform/engine/detail/World.h"
#include "platform/io/Log.h"

namespace engine {

namespace {
// types owns every TypeInfo, refused second registrations included, while the two maps only point
// into it. Each one is a separate heap object, so those pointers stay valid when the vector grows.
struct Registry {
    std::vector<std::unique_ptr<TypeInfo>> types;
    std::unordered_map<std::string, TypeInfo*> byName;
    std::unordered_map<std::type_index, TypeInfo*> byType;
    std::vector<std::string> problems;  // registrations that were refused, as error lines
};
// A local static is built on its first use, so a registration that runs during static
// initialization finds the table ready, whichever source file comes first.
Registry& R() {
    static Registry r;
    return r;
}
}  // namespace

TypeInfo& TypeRegistry::Add(TypeInfo info) {
    auto& r = R();
    if (auto it = r.byType.find(info.type); it != r.byType.end()) {
        // Registered twice (the same type in two files): an error. The first registration is kept; the second
        // is built into a registration of its own that nothing finds, so that its fields are not mixed in.
        r.problems.push_back(fmt::format("type registry: the type '{}' is registered twice (also as '{}'); the "
                                         "second registration is ignored",
                                         it->second->name, info.name));
        r.types.push_back(std::make_unique<TypeInfo>(std::move(info)));
        return *r.types.back();
    }
    r.types.push_back(std::make_unique<TypeInfo>(std::move(info)));
    TypeInfo* t = r.types.back().get();
    // emplace does not replace an existing entry. A type that loses its name this way is still
    // entered by type below, so it can be found by type but not by name.
    if (!r.byName.emplace(t->name, t).second)
        r.problems.push_back(fmt::format(
            "type registry: the name '{}' is registered by two different types; the first keeps it", t->name));
    r.byType.emplace(t->type, t);
    return *t;
}

const TypeInfo* TypeRegistry::Find(std::string_view name) {
    auto& r = R();
    auto it = r.byName.find(std::string(name));
    return it == r.byName.end() ? nullptr : it->second;
}

const TypeInfo* TypeRegistry::Find(std::type_index type) {
    auto& r = R();
    auto it = r.byType.find(type);
    return it == r.byType.end() ? nullptr : it->second;
}

std::vector<std::string> TypeRegistry::Problems() { return R().problems; }

// Lists the types in the order of registration. at() finds an entry for each of them, because a
// refused registration shares its type with the one that was kept.
std::vector<const TypeInfo*> TypeRegistry::All() {
    std::vector<const TypeInfo*> v;
    auto& r = R();
    for (auto& t : r.types)
        if (r.byType.at(t->type) == t.get()) v.push_back(t.get());  // not the ignored second registrations
    return v;
}

// --- TypeInfo -------------------------------------------------------------------------------------------------
const TypeInfo* TypeInfo::baseInfo() const { return base ? TypeRegistry::Find(*base) : nullptr; }

// Searches the type itself first and then its bases, so a derived field hides a base field of the
// same name. obj goes in as the full object and comes out pointing at the part that declares the
// field, which is the pointer the field's functions need. After a miss it may already have been
// moved to a base, so callers should not go on using it.
const FieldInfo* TypeInfo::FindField(std::string_view n, void*& obj) const {
    for (const TypeInfo* t = this; t; t = t->baseInfo()) {
        for (auto& f : t->fields)
            if (f.name == n) return &f;
        // Stops before toBase when there is no registered base, so obj is converted only when the
        // search really goes on.
        if (!t->baseInfo()) break;
        obj = t->toBase(obj);
    }
    return nullptr;
}

const HandlerInfo* TypeInfo::FindHandler(std::string_view n, void*& obj) const {
    for (const TypeInfo* t = this; t; t = t->baseInfo()) {
        for (auto& h : t->handlers)
            if (h.name == n) return &h;
        if (!t->baseInfo()) break;
        obj = t->toBase(obj);
    }
    return nullptr;
}

// Visits base fields before the type's own, the reverse of the search order in FindField. Each
// callback receives the pointer to the part that declares its field.
void TypeInfo::ForEachField(void* obj, const std::function<void(const FieldInfo&, void*)>& f) const {
    if (const TypeInfo* b = baseInfo()) b->ForEachField(toBase(obj), f);
    for (auto& field : fields) f(field, obj);
}

void TypeInfo::ForEachFieldPair(void* dst, const void* src,
                                const std::function<void(const FieldInfo&, void*, const void*)>& f) const {
    // The const_cast serves only to pass src through toBase; the callback gets it as const again.
    if (const TypeInfo* b = baseInfo()) b->ForEachFieldPair(toBase(dst), toBase(const_cast<void*>(src)), f);
    for (auto& field : fields) f(field, dst, src);
}

// A type counts as being itself. The climb ends at the first base that is not registered, so types
// above such a gap are not seen.
bool TypeInfo::IsA(std::type_index other) const {
    for (const TypeInfo* t = this; t; t = t->baseInfo())
        if (t->type == other) return true;
    return false;
}

// --- ReadContext ------------------------------------------------------------------------------------------------
std::string ReadContext::Location() const {
    // Builds the prefix of an error line from the parts that are set. File "a.json", object
    // "Root", component "Door" and field path "curve", "[2]" give: a.json: object 'Root',
    // component 'Door', field 'curve[2]'. Without an object path the component's name is shown as
    // an asset.
    std::string loc = file;
    if (!objectPath.empty()) {
        loc += ": object '" + objectPath + "'";
        if (!component.empty()) loc += ", component '" + component + "'";
    } else if (!component.empty()) {
        loc += ": asset '" + component + "'";
    }
    if (!fieldPath.empty()) {
        std::string f;
        for (auto& p : fieldPath) {
            // Array positions such as "[2]" attach directly to the name before them; other parts
            // are joined with a dot.
            if (!f.empty() && p.front() != '[') f += '.';
            f += p;
        }
        loc += (objectPath.empty() && component.empty() ? ": field '" : ", field '") + f + "'";
    }
    return loc;
}

// Keeps the first message only, so an outer reader that also fails cannot replace the more exact
// inner one. The location is taken at the moment of the call, so Fail must run while the field
// scopes are still open. It returns false so that readers can fail in one statement.
bool ReadContext::Fail(std::string_view message) {
    if (error_.empty()) error_ = Location() + ": " + std::string(message);
    return false;
}

// --- codecs ---------------------------------------------------------------------------------------------------
namespace detail {

// The words carry their article because they follow "got" in the messages. Signed and unsigned
// integers are the same to someone who writes a document.
const char* JsonTypeName(const Json& j) {
    switch (j.type()) {
        case Json::value_t::null: return "null";
        case Json::value_t::boolean: return "a bool";
        case Json::value_t::number_integer:
        case Json::value_t::number_unsigned: return "an integer";
        case Json::value_t::number_float: return "a number";
        case Json::value_t::string: return "a string";
        case Json::value_t::array: return "an array";
        case Json::value_t::object: return "an object";
        default: return "something else";
    }
}

// Goes through the keys of the JSON, not the fields of the type, so a field the document leaves
// out keeps the value it had. Fields read before a failure stay written.
bool ReadRecord(std::type_index type, void* obj, const Json& j, ReadContext& ctx) {
    const TypeInfo* info = TypeRegistry::Find(type);
    if (!info || info->kind != TypeKind::Record)
        return ctx.Fail(std::string("the field's type is not registered (") + type.name() + ")");
    if (!j.is_object()) return ctx.Fail(std::string("expected an object, got ") + JsonTypeName(j));
    for (auto it = j.begin(); it != j.end(); ++it) {
        // Starts again from the whole object for each key, because FindField may move the pointer
        // to a base.
        void* p = obj;
        const FieldInfo* f = info->FindField(it.key(), p);
        // Opened before the check for an unknown field, so that this message names the key as
        // well.
        ReadContext::FieldScope scope(ctx, it.key());
        if (!f) return ctx.Fail("unknown field");
        if (!f->read(p, it.value(), ctx)) {
            // A codec may return false without a message; this makes sure that a failure always
            // has one.
            if (!ctx.failed()) ctx.Fail("invalid value");
            return false;
        }
    }
    return true;
}

void CopyRecord(std::type_index type, void* dst, const void* src, CopyContext& ctx) {
    const TypeInfo* info = TypeRegistry::Find(type);
    if (!info) return;
    info->ForEachFieldPair(dst, src, [&](const FieldInfo& f, void* d, const void* s) { f.copy(d, s, ctx); });
}

bool ReadEnum(std::type_index type, const Json& j, int& out, ReadContext& ctx) {
    // A number is checked only against the range of int, not against the registered values, so it
    // works for an unregistered enumeration too. 2147483648 is refused, being one above the
    // largest int.
    if (j.is_number_integer()) {
        std::int64_t v = j.get<std::int64_t>();
        if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
            return ctx.Fail("enumeration value out of range");
        out = int(v);
        return true;
    }
    if (j.is_string()) {
        const TypeInfo* info = TypeRegistry::Find(type);
        if (!info || info->kind != TypeKind::Enum)
            return ctx.Fail("this enumeration takes numbers only (its names are not registered)");
        for (auto& [name, value] : info->enumValues)
            if (name == j.get_ref<const std::string&>()) {
                out = value;
                return true;
            }
        return ctx.Fail("unknown value '" + j.get<std::string>() + "' of " + info->name);
    }
    return ctx.Fail(std::string("expected an enumeration name or number, got ") + JsonTypeName(j));
}

// The array must have exactly n numbers. They are written as they are read, so out can be partly
// filled when a later element fails.
bool ReadFloats(const Json& j, float* out, int n, ReadContext& ctx, const char* what) {
    if (!j.is_array() || j.size() != std::size_t(n)) return ctx.Fail(std::string("expected ") + what);
    for (int i = 0; i < n; ++i) {
        if (!j[std::size_t(i)].is_number()) return ctx.Fail(std::string("expected ") + what);
        out[i] = j[std::size_t(i)].get<float>();
    }
    return true;
}

// nullptr is both the result for a JSON null and the result of a failure; ok tells them apart, so
// callers must test it before using the result.
Object* ResolveRef(const Json& j, ReadContext& ctx, bool& ok) {
    ok = true;
    if (j.is_null()) return nullptr;
    // The size test refuses an object with further keys beside "ref".
    if (!j.is_object() || j.size() != 1 || !j.contains("ref") || !j["ref"].is_number_integer()) {
        ok = ctx.Fail("expected {\"ref\": id} or null");
        return nullptr;
    }
    // Without an id table there are no scene objects to refer to; a null reference has already
    // been accepted above.
    if (!ctx.ids) {
        ok = ctx.Fail("references to scene objects are not allowed here");
        return nullptr;
    }
    std::int64_t id = j["ref"].get<std::int64_t>();
    auto it = ctx.ids->find(id);
    if (it == ctx.ids->end()) {
        ok = ctx.Fail("no object or component with id " + std::to_string(id) + " in this document");
        return nullptr;
    }
    return it->second;
}

// As in ResolveRef, ok separates an intended null from a failure. The loader's message is passed
// to Fail, so it appears with the place of the field that names the asset.
std::shared_ptr<Asset> LoadAssetField(const Json& j, ReadContext& ctx, const std::type_info& type,
                                      bool (*isA)(Asset*), bool& ok) {
    ok = true;
    if (j.is_null()) return nullptr;
    if (!j.is_string()) {
        ok = ctx.Fail(std::string("expected a resource path or null, got ") + JsonTypeName(j));
        return nullptr;
    }
    std::string error;
    auto a = Internal::LoadQuiet(j.get<std::string>(), type, isA, error);
    if (!a) ok = ctx.Fail(error);
    return a;
}

// Checks the whole call before it writes to it, so a failed read leaves the given HandlerCall as
// it was. Target, method and argument are taken in this order because each check needs the one
// before: the target's type decides which handlers exist, and the handler decides which argument
// fits.
bool ReadHandlerCall(const Json& j, HandlerCall& call, ReadContext& ctx) {
    if (!j.is_object()) return ctx.Fail(std::string("expected a handler call object, got ") + JsonTypeName(j));
    for (auto it = j.begin(); it != j.end(); ++it)
        if (it.key() != "target" && it.key() != "method" && it.key() != "arg" && it.key() != "dynamic") {
            ReadContext::FieldScope scope(ctx, it.key());
            return ctx.Fail("unknown field");
        }
    Object* target = nullptr;
    {
        // The enclosing block closes this scope before the one for "method" opens; otherwise the
        // method's errors would be placed under the target.
        ReadContext::FieldScope scope(ctx, "target");
        if (!j.contains("target")) return ctx.Fail("missing");
        bool ok = true;
        target = ResolveRef(j["target"], ctx, ok);
        if (!ok) return false;
        if (!target) return ctx.Fail("a handler call needs a target");
    }
    ReadContext::FieldScope scope(ctx, "method");
    if (!j.contains("method") || !j["method"].is_string()) return ctx.Fail("expected a handler name");
    std::string method = j["method"].get<std::string>();
    const TypeInfo* info = TypeRegistry::FindFor(*target);
    if (!info) return ctx.Fail("the target's type is not registered");
    void* p = info->fromObject ? info->fromObject(target) : nullptr;
    // p is passed because the search needs a pointer to adjust; its result is not kept, and the
    // call stores the target itself.
    const HandlerInfo* h = info->FindHandler(method, p);
    if (!h) return ctx.Fail("no handler '" + method + "' on " + info->name);
    bool dynamic = false;
    if (j.contains("dynamic")) {
        if (!j["dynamic"].is_boolean()) return ctx.Fail("'dynamic' must be a bool");
        dynamic = j["dynamic"].get<bool>();
    }
    HandlerArg arg;
    const Json* a = j.contains("arg") ? &j["arg"] : nullptr;
    if (dynamic) {
        // The value is supplied when the call is made, so a fixed one in the document would
        // contradict it.
        if (a) return ctx.Fail("a dynamic call takes its argument from the caller, not 'arg'");
    } else {
        switch (h->arg) {
            case HandlerArgKind::None:
                // An explicit null is accepted as no argument.
                if (a && !a->is_null()) return ctx.Fail("handler '" + method + "' takes no argument");
                break;
            case HandlerArgKind::Int:
                // Only JSON integers pass: 3 is accepted, while 3.0 is parsed as a floating-point
                // number and refused.
                if (!a || !a->is_number_integer()) return ctx.Fail("handler '" + method + "' takes an int 'arg'");
                arg = a->get<int>();
                break;
            case HandlerArgKind::Float:
                // Integers count as numbers here, so 2 is accepted and becomes 2.0.
                if (!a || !a->is_number()) return ctx.Fail("handler '" + method + "' takes a number 'arg'");
                arg = a->get<float>();
                break;
            case HandlerArgKind::String:
                if (!a || !a->is_string()) return ctx.Fail("handler '" + method + "' takes a text 'arg'");
                arg = a->get<std::string>();
                break;
            case HandlerArgKind::Bool:
                if (!a || !a->is_boolean()) return ctx.Fail("handler '" + method + "' takes a bool 'arg'");
                arg = a->get<bool>();
                break;
            case HandlerArgKind::Object: {
                bool ok = true;
                // A missing 'arg' and a null one both pass a null object to the handler; only a
                // malformed or unknown reference fails.
                Object* o = a ? ResolveRef(*a, ctx, ok) : nullptr;
                if (!ok) return false;
                arg = o;
                break;
            }
        }
    }
    call.target = target;
    call.method = std::move(method);
    call.argument = std::move(arg);
    call.dynamic = dynamic;
    call.handler = h;
    return true;
}

}  // namespace detail

bool FieldCodec<Color>::Read(const Json& j, Color& v, ReadContext& ctx) {
    if (j.is_array() && (j.size() == 3 || j.size() == 4)) {
        // Alpha starts at 1, so a colour of three numbers is opaque. The values go to v only after
        // all of them were read.
        float c[4] = {0, 0, 0, 1};
        for (std::size_t i = 0; i < j.size(); ++i) {
            if (!j[i].is_number()) return ctx.Fail("expected a colour [r, g, b] or [r, g, b, a]");
            c[i] = j[i].get<float>();
        }
        v = Color(c[0], c[1], c[2], c[3]);
        return true;
    }
    return ctx.Fail("expected a colour [r, g, b] or [r, g, b, a]");
}

bool FieldCodec<Color32>::Read(const Json& j, Color32& v, ReadContext& ctx) {
    if (j.is_array() && (j.size() == 3 || j.size() == 4)) {
        // The same rule in bytes: [255, 128, 0] gets an alpha of 255.
        int c[4] = {0, 0, 0, 255};
        for (std::size_t i = 0; i < j.size(); ++i) {
            if (!j[i].is_number_integer() || j[i].get<int>() < 0 || j[i].get<int>() > 255)
                return ctx.Fail("expected a colour of bytes [r, g, b] or [r, g, b, a]");
            c[i] = j[i].get<int>();
        }
        v = Color32(std::uint8_t(c[0]), std::uint8_t(c[1]), std::uint8_t(c[2]), std::uint8_t(c[3]));
        return true;
    }
    return ctx.Fail("expected a colour of bytes [r, g, b] or [r, g, b, a]");
}

bool FieldCodec<AnimationCurve>::Read(const Json& j, AnimationCurve& v, ReadContext& ctx) {
    // [[time, value], [time, value, inTangent, outTangent], ...] or {"keys": [...]}
    const Json* keys = &j;
    if (j.is_object()) {
        if (j.size() != 1 || !j.contains("keys")) return ctx.Fail("expected {\"keys\": [...]}");
        keys = &j["keys"];
    }
    if (!keys->is_array()) return ctx.Fail("expected an array of keys [time, value, inTangent, outTangent]");
    std::vector<Keyframe> out;
    for (std::size_t i = 0; i < keys->size(); ++i) {
        const Json& k = (*keys)[i];
        // Puts the key's position into the error path, so a fault in the third key is reported at
        // "[2]".
        ReadContext::FieldScope scope(ctx, "[" + std::to_string(i) + "]");
        if (!k.is_array() || (k.size() != 2 && k.size() != 4))
            return ctx.Fail("expected a key [time, value] or [time, value, inTangent, outTangent]");
        // A key of two numbers leaves both tangents at 0: [0.5, 1] becomes time 0.5, value 1 and
        // flat tangents.
        float f[4] = {0, 0, 0, 0};
        for (std::size_t n = 0; n < k.size(); ++n) {
            if (!k[n].is_number()) return ctx.Fail("expected numbers");
            f[n] = k[n].get<float>();
        }
        out.emplace_back(f[0], f[1], f[2], f[3]);
    }
    // The keys are set together at the end, so a bad key leaves the curve's previous keys in
    // place.
    v.SetKeys(std::move(out));
    return true;
}

bool FieldCodec<LayerMask>::Read(const Json& j, LayerMask& v, ReadContext& ctx) {
    // A mask as an integer, or a list of layers by number or name.
    if (j.is_number_integer()) {
        std::int64_t x = j.get<std::int64_t>();
        // The range covers both the signed and the unsigned way to write 32 bits: -1 and
        // 4294967295 both give a mask with every layer set.
        if (x < std::numeric_limits<std::int32_t>::min() || x > std::numeric_limits<std::uint32_t>::max())
            return ctx.Fail("layer mask out of range");
        v.value = std::int32_t(std::uint32_t(x));
        return true;
    }
    if (j.is_array()) {
        std::uint32_t m = 0;
        for (auto& e : j) {
            int layer = -1;
            if (e.is_number_integer()) layer = e.get<int>();
            else if (e.is_string()) layer = LayerMask::NameToLayer(e.get<std::string>());
            // An element that is neither a number nor a text leaves layer at -1 and is refused
            // here together with numbers outside 0 to 31.
            if (layer < 0 || layer > 31) return ctx.Fail("unknown layer " + e.dump());
            // One bit per layer: [0, 3] gives 1 + 8 = 9, a repeated layer changes nothing, and an
            // empty list gives 0.
            m |= 1u << layer;
        }
        v.value = std::int32_t(m);
        return true;
    }
    return ctx.Fail("expected a layer mask (integer or list of layers)");
}

// The game object's own handlers.
WRK_TYPE(GameObject) { t.Handler("SetActive", &GameObject::SetActive); }

}  // namespace engine
