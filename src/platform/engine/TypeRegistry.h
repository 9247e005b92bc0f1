/*
 * Turns C++ classes and enums into run-time descriptions, so that JSON reading, cloning and
 * handler calls can work through untyped pointers. A macro in a .cpp expands to a static
 * initialiser that calls TypeRegistry::Register, which stores a TypeInfo and then lets a
 * TypeBuilder append fields and handlers to the stored entry. A field carries a read and a copy
 * closure; both cast the void pointer back to the registered class and pass the member to the
 * FieldCodec of its type, which recurses for vectors, arrays and records. A failed read travels up
 * as false while ReadContext keeps the location and message; for clones, CopyContext maps source
 * objects to their copies. Static initialisers of different .cpp files run in no fixed order, so a
 * base is kept as a type_index and resolved later.
 */
#pragma once
// The type registry: component, data-asset, record and enum types register their serialised fields and their
// handler methods by name, so that scenes, templates and data assets can be read from JSON and cloned.
//
// Registration (in any .cpp; runs as a static initialiser, so link the library with wrk_link_game):
//
//   WRK_TYPE(CarHealth) {                          // registered under the name "CarHealth"
//       t.Field("curHealth", &CarHealth::curHealth);
//       t.Field("parts", &CarHealth::parts);       // std::vector<Ref<CarPart>>, records, assets ...
//       t.Handler("Die", &CarHealth::Die);         // void(), void(int|float|bool|std::string|Object*)
//   }
//   WRK_TYPE_BASE(GameManagerRacing, GameManagerBase) { ... }   // base fields and handlers are inherited
//   WRK_TYPE_NAMED(engine::BoxCollider, "BoxCollider") { ... }
//   WRK_ENUM(UtilityData::SceneMode) { e.Value("FreeDrive", UtilityData::SceneMode::FreeDrive); ... }
//
// Field types: bool, integers, float, double, std::string, enums (int or registered name), Vector2/3/4,
// Quaternion (Euler degrees [x,y,z]), Color ([r,g,b,a]), Color32, AnimationCurve, LayerMask, registered
// records, std::vector / std::array of any of these, Ref<GameObject or component> (an object of the same
// document: {"ref": localId}), std::shared_ptr<asset type> (a resource path), HandlerCall. Other types can be
// added by specialising engine::FieldCodec<T>.
#include <array>
#include <cstdint>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/engine/Asset.h"
#include "platform/engine/Component.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/HandlerCall.h"
#include "platform/engine/LayerMask.h"
#include "platform/engine/Ref.h"
#include "platform/math/AnimationCurve.h"
#include "platform/math/Color.h"
#include "platform/math/Color32.h"
#include "platform/math/Quaternion.h"
#include "platform/math/Vector2.h"
#include "platform/math/Vector3.h"
#include "platform/math/Vector4.h"

namespace engine {

using Json = nlohmann::json;

// Where a read is and what went wrong first. Error lines read
//   "<file>: object '<path>', component '<type>', field '<field>': <message>".
class ReadContext {
public:
    std::string file;
    std::string objectPath;   // "Car/Chassis" ("" for data assets)
    std::string component;    // component or asset type
    // Used as a stack: containers push an index such as "[2]" while they read an item, so a nested
    // failure can be located.
    std::vector<std::string> fieldPath;
    // local id -> object of the document being read (null for data assets: refs are not allowed there)
    const std::unordered_map<std::int64_t, Object*>* ids = nullptr;

    // Records the first failure (with the current location) and returns false.
    bool Fail(std::string_view message);
    // There is no separate flag: non-empty error text is what marks the read as failed.
    bool failed() const { return !error_.empty(); }
    const std::string& error() const { return error_; }
    std::string Location() const;

    // Keeps push and pop paired even when a codec returns early. Fail must be called while the
    // scope is alive, otherwise the location has already lost its last segment. The context has to
    // outlive the scope, which holds it by reference.
    struct FieldScope {
        ReadContext& ctx;
        FieldScope(ReadContext& c, std::string name) : ctx(c) { ctx.fieldPath.push_back(std::move(name)); }
        ~FieldScope() { ctx.fieldPath.pop_back(); }
    };

private:
    std::string error_;
};

// Source object -> its copy, while a live hierarchy is cloned.
struct CopyContext {
    // Keys are Object addresses. A copy must have the same dynamic type as its source, because
    // Remap casts the result back without a check.
    std::unordered_map<const Object*, Object*> map;
    template <class T>
    T* Remap(T* p) const {
        // An object that is not in the map is returned as it is, so a reference leading out of the
        // cloned hierarchy still points at the shared original, while one inside it moves to the
        // copy.
        if (!p) return nullptr;
        auto it = map.find(p);
        return it == map.end() ? p : static_cast<T*>(it->second);
    }
};

enum class TypeKind { Component, DataAsset, Record, Enum, GameObject };

// The closures cast obj, dst and src straight to the class that registered the field. A pointer to
// a derived object has to go through toBase first, because a cast from void* adjusts nothing.
struct FieldInfo {
    std::string name;
    std::function<bool(void* obj, const Json& value, ReadContext& ctx)> read;
    std::function<void(void* dst, const void* src, CopyContext& ctx)> copy;
};

struct HandlerInfo {
    std::string name;
    // Tells a caller which argument the handler takes. The closure in `call` still copes with a
    // different one: see the Handler overloads of TypeBuilder for what then happens.
    HandlerArgKind arg = HandlerArgKind::None;
    std::function<void(void* obj, const HandlerArg& arg)> call;
};

struct TypeInfo {
    std::string name;
    // typeid(void) is only a placeholder; both Register functions overwrite it before the entry is
    // stored.
    std::type_index type = typeid(void);
    TypeKind kind = TypeKind::Record;
    std::vector<FieldInfo> fields;
    std::vector<HandlerInfo> handlers;
    // Set together with toBase by TypeBuilder::Base. There is room for one base, so a second Base
    // call replaces the first. The id is stored rather than a TypeInfo pointer because the base
    // may not be registered yet at that moment.
    std::optional<std::type_index> base;
    void* (*toBase)(void*) = nullptr;
    // Gives the address of the T part of an object, or null when the object is not a T. Stays null
    // for records and enums, which have no Object to start from.
    void* (*fromObject)(Object*) = nullptr;                  // components, assets, game objects
    // Null for a component that is abstract or has no default constructor. Such a type still
    // registers its fields and handlers, so derived types can inherit them; check for null before
    // calling.
    std::unique_ptr<Component> (*createComponent)() = nullptr; // concrete components
    std::shared_ptr<DataAsset> (*createAsset)() = nullptr;     // concrete data assets
    std::uint8_t hookBits = 0;
    // Name and value pairs in the order of the Value calls. Filled only for enums.
    std::vector<std::pair<std::string, int>> enumValues;

    // The registered base type, if any (resolved on first use).
    const TypeInfo* baseInfo() const;
    // Field / handler of this type or a base; `obj` is adjusted to the class that declares it.
    const FieldInfo* FindField(std::string_view name, void*& obj) const;
    // `obj` is an in-out parameter: pass a copy of the pointer if the original address is still
    // needed. The adjusted pointer is the one to give to the returned entry's `call`.
    const HandlerInfo* FindHandler(std::string_view name, void*& obj) const;
    // Every field of the type and its bases (base fields first) with the adjusted object pointer.
    void ForEachField(void* obj, const std::function<void(const FieldInfo&, void*)>& f) const;
    // dst and src must both be objects of this type, since a field's copy closure casts the two
    // pointers to the same class.
    void ForEachFieldPair(void* dst, const void* src,
                          const std::function<void(const FieldInfo&, void*, const void*)>& f) const;
    bool IsA(std::type_index other) const;
};

template <class T>
class TypeBuilder;
template <class E>
class EnumBuilder;

class TypeRegistry {
public:
    template <class T>
    static bool Register(const char* name, void (*body)(TypeBuilder<T>&));
    template <class E>
    static bool RegisterEnum(const char* name, void (*body)(EnumBuilder<E>&));

    static const TypeInfo* Find(std::string_view name);
    static const TypeInfo* Find(std::type_index type);
    template <class T>
    static const TypeInfo* Find() { return Find(std::type_index(typeid(T))); }
    // The registered type of a live object (its dynamic type).
    static const TypeInfo* FindFor(const Object& obj) { return Find(std::type_index(typeid(obj))); }
    static std::vector<const TypeInfo*> All();
    // Registrations that were refused (a type registered twice, a name taken by two types), as error lines;
    // Runtime::Init logs them.
    static std::vector<std::string> Problems();

    // Engine use.
    static TypeInfo& Add(TypeInfo info);
};

// --- field codecs --------------------------------------------------------------------------------------------
namespace detail {
// These functions are the untyped side of the codec templates: a template passes typeid(T) and a
// raw pointer, and the type is looked up at run time. The pointer must therefore really point at
// an object of that type.
bool ReadRecord(std::type_index type, void* obj, const Json& j, ReadContext& ctx);
void CopyRecord(std::type_index type, void* dst, const void* src, CopyContext& ctx);
bool ReadEnum(std::type_index type, const Json& j, int& out, ReadContext& ctx);
bool ReadFloats(const Json& j, float* out, int n, ReadContext& ctx, const char* what);
// Null is a valid result, for a reference that is null in the document. `ok` is what separates it
// from a failure, so callers set it to true first and test it before they look at the pointer.
Object* ResolveRef(const Json& j, ReadContext& ctx, bool& ok);
std::shared_ptr<Asset> LoadAssetField(const Json& j, ReadContext& ctx, const std::type_info& type,
                                      bool (*isA)(Asset*), bool& ok);
bool ReadHandlerCall(const Json& j, HandlerCall& call, ReadContext& ctx);
const char* JsonTypeName(const Json& j);
// Depends on a template parameter, so a static_assert on it fires only when its branch is
// instantiated. A plain false could stop the build even if the branch is never used.
template <class>
inline constexpr bool kAlwaysFalse = false;
}  // namespace detail

// Default: a registered record (plain struct).
template <class T, class Enable = void>
struct FieldCodec {
    // Chosen when no specialisation matches. A field of an unregistered struct therefore still
    // compiles, and the lookup by typeid happens only when a document is read.
    static bool Read(const Json& j, T& v, ReadContext& ctx) { return detail::ReadRecord(typeid(T), &v, j, ctx); }
    static void Copy(T& d, const T& s, CopyContext& c) {
        // The plain assignment comes first and carries over members that were never registered as
        // fields. CopyRecord then redoes the registered ones, so that references inside the record
        // can be remapped; in the reverse order the assignment would undo that.
        d = s;
        detail::CopyRecord(typeid(T), &d, &s, c);
    }
};

template <>
struct FieldCodec<bool> {
    static bool Read(const Json& j, bool& v, ReadContext& ctx) {
        if (j.is_boolean()) { v = j.get<bool>(); return true; }
        // The integers 0 and 1 are accepted as bools. 2 is refused, and so is 1.0, which the JSON
        // library holds as a float.
        if (j.is_number_integer() && (j.get<std::int64_t>() == 0 || j.get<std::int64_t>() == 1)) {
            v = j.get<std::int64_t>() != 0;
            return true;
        }
        return ctx.Fail(std::string("expected a bool, got ") + detail::JsonTypeName(j));
    }
    static void Copy(bool& d, const bool& s, CopyContext&) { d = s; }
};

template <class T>
struct FieldCodec<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
    static bool Read(const Json& j, T& v, ReadContext& ctx) {
        // True for signed and unsigned JSON integers, but not for 3.0, which ends in the "expected
        // an integer" message.
        if (j.is_number_integer()) {
            if constexpr (std::is_unsigned_v<T>) {
                // The sign is tested before the conversion to uint64_t, because -1 would otherwise
                // wrap to a huge value. For a uint8_t field, -1 fails here, 300 fails the
                // comparison with 255, and 255 is stored.
                if (j.is_number_unsigned() || j.get<std::int64_t>() >= 0) {
                    auto x = j.get<std::uint64_t>();
                    if (x <= std::uint64_t(std::numeric_limits<T>::max())) { v = T(x); return true; }
                }
            } else {
                auto x = j.get<std::int64_t>();
                // The comparison is done in 64 bits, before narrowing. For an int8_t field the
                // limits are -128 and 127, so 200 is refused instead of turning into a negative
                // number.
                if (x >= std::int64_t(std::numeric_limits<T>::min()) && x <= std::int64_t(std::numeric_limits<T>::max())) {
                    v = T(x);
                    return true;
                }
            }
            return ctx.Fail("integer out of range");
        }
        return ctx.Fail(std::string("expected an integer, got ") + detail::JsonTypeName(j));
    }
    static void Copy(T& d, const T& s, CopyContext&) { d = s; }
};

template <class T>
struct FieldCodec<T, std::enable_if_t<std::is_floating_point_v<T>>> {
    static bool Read(const Json& j, T& v, ReadContext& ctx) {
        if (j.is_number()) {
            // Beyond the type's range the value is that infinity (a plain conversion would be undefined).
            const double d = j.get<double>();
            // For a float field the limit is about 3.4e38, so 1e39 is stored as infinity and the
            // read succeeds. A field that must stay finite needs one of the field_checks, which
            // refuse infinity.
            if (d > static_cast<double>(std::numeric_limits<T>::max())) v = std::numeric_limits<T>::infinity();
            else if (d < static_cast<double>(std::numeric_limits<T>::lowest())) v = -std::numeric_limits<T>::infinity();
            else v = static_cast<T>(d);
            return true;
        }
        return ctx.Fail(std::string("expected a number, got ") + detail::JsonTypeName(j));
    }
    static void Copy(T& d, const T& s, CopyContext&) { d = s; }
};

template <>
struct FieldCodec<std::string> {
    static bool Read(const Json& j, std::string& v, ReadContext& ctx) {
        if (j.is_string()) { v = j.get<std::string>(); return true; }
        return ctx.Fail(std::string("expected a string, got ") + detail::JsonTypeName(j));
    }
    static void Copy(std::string& d, const std::string& s, CopyContext&) { d = s; }
};

template <class T>
struct FieldCodec<T, std::enable_if_t<std::is_enum_v<T>>> {
    static bool Read(const Json& j, T& v, ReadContext& ctx) {
        int x = 0;
        // The value travels as an int, here and in EnumBuilder::Value, so enumerators have to fit
        // into an int. On failure v keeps its old value.
        if (!detail::ReadEnum(typeid(T), j, x, ctx)) return false;
        v = T(x);
        return true;
    }
    static void Copy(T& d, const T& s, CopyContext&) { d = s; }
};

template <>
struct FieldCodec<Vector2> {
    // ReadFloats gets the address of x and a count, so x and y must be adjacent floats in that
    // order. The Vector3 and Vector4 codecs rely on their layout in the same way.
    static bool Read(const Json& j, Vector2& v, ReadContext& ctx) { return detail::ReadFloats(j, &v.x, 2, ctx, "[x, y]"); }
    static void Copy(Vector2& d, const Vector2& s, CopyContext&) { d = s; }
};
template <>
struct FieldCodec<Vector3> {
    static bool Read(const Json& j, Vector3& v, ReadContext& ctx) { return detail::ReadFloats(j, &v.x, 3, ctx, "[x, y, z]"); }
    static void Copy(Vector3& d, const Vector3& s, CopyContext&) { d = s; }
};
template <>
struct FieldCodec<Vector4> {
    static bool Read(const Json& j, Vector4& v, ReadContext& ctx) { return detail::ReadFloats(j, &v.x, 4, ctx, "[x, y, z, w]"); }
    static void Copy(Vector4& d, const Vector4& s, CopyContext&) { d = s; }
};
template <>
struct FieldCodec<Quaternion> {
    // Euler angles in degrees.
    static bool Read(const Json& j, Quaternion& v, ReadContext& ctx) {
        float e[3];
        // The angles go into a temporary, so v is untouched when the array is malformed. The
        // document never holds the four quaternion components.
        if (!detail::ReadFloats(j, e, 3, ctx, "Euler angles [x, y, z]")) return false;
        v = Quaternion::Euler(e[0], e[1], e[2]);
        return true;
    }
    static void Copy(Quaternion& d, const Quaternion& s, CopyContext&) { d = s; }
};
template <>
struct FieldCodec<Color> {
    static bool Read(const Json& j, Color& v, ReadContext& ctx);
    static void Copy(Color& d, const Color& s, CopyContext&) { d = s; }
};
template <>
struct FieldCodec<Color32> {
    static bool Read(const Json& j, Color32& v, ReadContext& ctx);
    static void Copy(Color32& d, const Color32& s, CopyContext&) { d = s; }
};
template <>
struct FieldCodec<AnimationCurve> {
    static bool Read(const Json& j, AnimationCurve& v, ReadContext& ctx);
    static void Copy(AnimationCurve& d, const AnimationCurve& s, CopyContext&) { d = s; }
};
template <>
struct FieldCodec<LayerMask> {
    static bool Read(const Json& j, LayerMask& v, ReadContext& ctx);
    static void Copy(LayerMask& d, const LayerMask& s, CopyContext&) { d = s; }
};
template <>
struct FieldCodec<HandlerCall> {
    static bool Read(const Json& j, HandlerCall& v, ReadContext& ctx) { return detail::ReadHandlerCall(j, v, ctx); }
    static void Copy(HandlerCall& d, const HandlerCall& s, CopyContext& c) {
        // Everything is copied first, then the two places that can hold an object pointer are
        // corrected: the target and an Object* argument. Without this, a cloned button that calls
        // a handler on its own car would go on calling the original car.
        d = s;
        d.target = c.Remap(s.target.get());
        if (auto* const* o = std::get_if<Object*>(&s.argument)) d.argument = c.Remap(*o);
    }
};

template <class T, class A>
struct FieldCodec<std::vector<T, A>> {
    static bool Read(const Json& j, std::vector<T, A>& v, ReadContext& ctx) {
        if (!j.is_array()) return ctx.Fail(std::string("expected an array, got ") + detail::JsonTypeName(j));
        // Items are collected in a separate vector and v is replaced only at the end, so a bad
        // item leaves the old contents intact. An empty JSON array gives an empty vector.
        std::vector<T, A> out(j.size());
        for (std::size_t i = 0; i < j.size(); ++i) {
            ReadContext::FieldScope scope(ctx, "[" + std::to_string(i) + "]");
            // A real T is read and then moved into place instead of reading into out[i]. For
            // std::vector<bool>, out[i] is a proxy and cannot bind to the bool& that the codec
            // takes. Copy uses a temporary for the same reason.
            T item{};
            if (!FieldCodec<T>::Read(j[i], item, ctx)) return false;
            out[i] = std::move(item);
        }
        v = std::move(out);
        return true;
    }
    static void Copy(std::vector<T, A>& d, const std::vector<T, A>& s, CopyContext& c) {
        // d and s must be different vectors: clearing d would otherwise empty the source before it
        // is copied.
        d.clear();
        d.resize(s.size());
        for (std::size_t i = 0; i < s.size(); ++i) {
            T item{};
            FieldCodec<T>::Copy(item, s[i], c);
            d[i] = std::move(item);
        }
    }
};

template <class T, std::size_t N>
struct FieldCodec<std::array<T, N>> {
    static bool Read(const Json& j, std::array<T, N>& v, ReadContext& ctx) {
        // The length must match exactly; a shorter array is not padded. For N = 3, two items fail
        // just as four do.
        if (!j.is_array() || j.size() != N)
            return ctx.Fail("expected an array of " + std::to_string(N) + " items");
        for (std::size_t i = 0; i < N; ++i) {
            ReadContext::FieldScope scope(ctx, "[" + std::to_string(i) + "]");
            // Items are read directly into v, unlike the vector codec. If item 2 fails, items 0
            // and 1 already hold the new values.
            if (!FieldCodec<T>::Read(j[i], v[i], ctx)) return false;
        }
        return true;
    }
    static void Copy(std::array<T, N>& d, const std::array<T, N>& s, CopyContext& c) {
        for (std::size_t i = 0; i < N; ++i) FieldCodec<T>::Copy(d[i], s[i], c);
    }
};

// A reference to a game object or component of the same document: {"ref": localId} or null. A reference to
// a game object fills a component field with that object's component of the field's type.
template <class T>
struct FieldCodec<Ref<T>> {
    static bool Read(const Json& j, Ref<T>& v, ReadContext& ctx) {
        bool ok = true;
        Object* o = detail::ResolveRef(j, ctx, ok);
        // Must come before the null test, otherwise a broken reference would be taken for an
        // intended null and clear the field.
        if (!ok) return false;
        if (!o) { v.reset(); return true; }
        // A direct match wins over the conversions below: a component of the field's type is taken
        // as it is, without going through its game object.
        if (auto* t = dynamic_cast<T*>(o)) { v = t; return true; }
        // `if constexpr` keeps GetComponent<T> from being instantiated for a T that is not a
        // component, such as GameObject.
        if constexpr (std::is_base_of_v<Component, T>) {
            if (auto* go = dynamic_cast<GameObject*>(o)) {
                if (auto* t = go->GetComponent<T>()) { v = t; return true; }
                return ctx.Fail("the referenced object has no component of the field's type");
            }
        }
        // The opposite direction: a GameObject field that refers to a component takes the object
        // that owns the component.
        if constexpr (std::is_same_v<T, GameObject>) {
            if (auto* c = dynamic_cast<Component*>(o)) { v = c->gameObject(); return true; }
        }
        return ctx.Fail("the referenced object is not of the field's type");
    }
    // A reference to an object within the cloned hierarchy moves to its copy. One to an object
    // outside it is kept, and null stays null.
    static void Copy(Ref<T>& d, const Ref<T>& s, CopyContext& c) { d = c.Remap(s.get()); }
};

// An asset by resource path: "ScriptableObjects/Cars" or null.
template <class T>
struct FieldCodec<std::shared_ptr<T>, std::enable_if_t<std::is_base_of_v<Asset, T>>> {
    static bool Read(const Json& j, std::shared_ptr<T>& v, ReadContext& ctx) {
        bool ok = true;
        // The lambda captures nothing, so it converts to the plain function pointer that
        // LoadAssetField takes. It is how that untyped function can test for T.
        auto a = detail::LoadAssetField(j, ctx, typeid(T), [](Asset* x) { return dynamic_cast<T*>(x) != nullptr; }, ok);
        if (!ok) return false;
        // The cast itself checks nothing and relies on the test passed above. A null asset with ok
        // still true clears the field.
        v = std::static_pointer_cast<T>(a);
        return true;
    }
    // Assets are shared, not cloned: the copy points at the same asset as its source, so a change
    // to the asset shows in both.
    static void Copy(std::shared_ptr<T>& d, const std::shared_ptr<T>& s, CopyContext&) { d = s; }
};

// --- builders ------------------------------------------------------------------------------------------------
namespace detail {
// Unpacks the argument variant and returns false, leaving `out` alone, when the stored kind does
// not fit the parameter.
template <class A>
bool ArgFrom(const HandlerArg& arg, A& out) {
    using D = std::decay_t<A>;
    if constexpr (std::is_same_v<D, int>) {
        if (auto* p = std::get_if<int>(&arg)) { out = *p; return true; }
    } else if constexpr (std::is_same_v<D, float>) {
        if (auto* p = std::get_if<float>(&arg)) { out = *p; return true; }
        // The one conversion allowed: an int 3 reaches a float handler as 3.0f. A float 3.0 does
        // not reach an int handler, and an int does not stand in for a bool.
        if (auto* p = std::get_if<int>(&arg)) { out = float(*p); return true; }
    } else if constexpr (std::is_same_v<D, bool>) {
        if (auto* p = std::get_if<bool>(&arg)) { out = *p; return true; }
    } else if constexpr (std::is_same_v<D, std::string>) {
        if (auto* p = std::get_if<std::string>(&arg)) { out = *p; return true; }
    }
    return false;
}
// Decay strips const and references first, so a handler taking const std::string& counts as
// String. Any other parameter type stops the build at the static_assert.
template <class A>
constexpr HandlerArgKind ArgKindOf() {
    using D = std::decay_t<A>;
    if constexpr (std::is_same_v<D, int>) return HandlerArgKind::Int;
    else if constexpr (std::is_same_v<D, float>) return HandlerArgKind::Float;
    else if constexpr (std::is_same_v<D, bool>) return HandlerArgKind::Bool;
    else if constexpr (std::is_same_v<D, std::string>) return HandlerArgKind::String;
    else if constexpr (std::is_pointer_v<D> && std::is_base_of_v<Object, std::remove_pointer_t<D>>)
        return HandlerArgKind::Object;
    else static_assert(kAlwaysFalse<A>, "handler arguments are int, float, bool, std::string or an object pointer");
}
}  // namespace detail

// Checks of a value read from a document, the same rules the setters apply: nullptr when the value is fine, else
// why it is refused. A refused value fails the document with the file, object and field named.
namespace field_checks {
// Returns the reason for a refusal, so nullptr means success. The text is appended to "the value
// <json> " in the error line and should read on from there.
inline const char* Finite(const float& v) { return std::isfinite(v) ? nullptr : "must be a finite number"; }
// NaN and infinity fail the isfinite test, while 0 is accepted.
inline const char* NotNegative(const float& v) {
    return std::isfinite(v) && v >= 0.0f ? nullptr : "must be a finite number of at least 0";
}
// Unlike NotNegative this refuses 0, which suits values that are used as divisors.
inline const char* Positive(const float& v) {
    return std::isfinite(v) && v > 0.0f ? nullptr : "must be a finite number above 0";
}
}  // namespace field_checks

// Fills the TypeInfo of T while the registration body runs. It holds only a reference to the
// stored entry and should not be kept after the body returns.
template <class T>
class TypeBuilder {
public:
    explicit TypeBuilder(TypeInfo& info) : info_(info) {}

    // A field whose value must pass `check` (const M& -> const char* reason, nullptr when fine).
    template <class M, class C, class Check>
    TypeBuilder& Field(const char* name, M C::*member, Check check) {
        // Registers the field in the ordinary way first, so name and copy are set up once. The new
        // entry is then the last one, which is why back() finds it.
        Field(name, member);
        FieldInfo& f = info_.fields.back();
        // The original read closure is moved into the new one before the assignment replaces it.
        // The copy closure is left alone, so cloning does not repeat the check.
        f.read = [plain = std::move(f.read), member, check](void* obj, const Json& j, ReadContext& ctx) {
            if (!plain(obj, j, ctx)) return false;
            // The check sees the converted member, not the JSON, so 1e39 in a float field is
            // tested as infinity. A refused value is already stored at this point. With
            // NotNegative, -2.5 gives "the value -2.5 must be a finite number of at least 0".
            if (const char* why = check(static_cast<const T*>(obj)->*member))
                return ctx.Fail(std::string("the value ") + j.dump() + " " + why);
            return true;
        };
        return *this;
    }

    template <class M, class C>
    TypeBuilder& Field(const char* name, M C::*member) {
        // C is the class that declares the member and may be a base of T, so an inherited member
        // can be listed here even when its base is not registered.
        static_assert(std::is_base_of_v<C, T>, "field of another class");
        FieldInfo f;
        f.name = name;
        // Only the pointer to member is captured; the object arrives with each call. `obj` must be
        // the address of a T.
        f.read = [member](void* obj, const Json& j, ReadContext& ctx) {
            return FieldCodec<M>::Read(j, static_cast<T*>(obj)->*member, ctx);
        };
        f.copy = [member](void* dst, const void* src, CopyContext& ctx) {
            FieldCodec<M>::Copy(static_cast<T*>(dst)->*member, static_cast<const T*>(src)->*member, ctx);
        };
        info_.fields.push_back(std::move(f));
        return *this;
    }

    template <class C>
    TypeBuilder& Handler(const char* name, void (C::*fn)()) {
        // An argument passed to a handler without parameters is ignored and the handler still
        // runs.
        info_.handlers.push_back(HandlerInfo{name, HandlerArgKind::None,
                                             [fn](void* obj, const HandlerArg&) { (static_cast<T*>(obj)->*fn)(); }});
        return *this;
    }
    template <class C, class A>
    TypeBuilder& Handler(const char* name, void (C::*fn)(A)) {
        constexpr HandlerArgKind kind = detail::ArgKindOf<A>();
        info_.handlers.push_back(HandlerInfo{name, kind, [fn](void* obj, const HandlerArg& arg) {
                                                 T* self = static_cast<T*>(obj);
                                                 if constexpr (kind == HandlerArgKind::Object) {
                                                     using P = std::decay_t<A>;
                                                     // If the argument is no object, or an object of
                                                     // another type, the handler is still called, with
                                                     // nullptr. Handlers that take an object pointer must
                                                     // therefore accept null.
                                                     Object* const* o = std::get_if<Object*>(&arg);
                                                     (self->*fn)(o ? dynamic_cast<P>(*o) : nullptr);
                                                 } else {
                                                     std::decay_t<A> v{};
                                                     // For the other kinds an unsuitable argument means
                                                     // that the handler is not called at all, and nothing
                                                     // is reported here.
                                                     if (detail::ArgFrom(arg, v)) (self->*fn)(v);
                                                 }
                                             }});
        return *this;
    }

    template <class B>
    TypeBuilder& Base() {
        static_assert(std::is_base_of_v<B, T>, "not a base");
        info_.base = std::type_index(typeid(B));
        // The void pointer goes back to T* before the conversion to B*, because a base need not
        // start at the same address. If B lies 16 bytes into T, an object at 0x100 gives 0x110.
        info_.toBase = [](void* p) -> void* { return static_cast<B*>(static_cast<T*>(p)); };
        return *this;
    }

private:
    TypeInfo& info_;
};

template <class E>
class EnumBuilder {
public:
    explicit EnumBuilder(TypeInfo& info) : info_(info) {}
    EnumBuilder& Value(const char* name, E value) {
        info_.enumValues.emplace_back(name, int(value));
        return *this;
    }

private:
    TypeInfo& info_;
};

template <class T>
bool TypeRegistry::Register(const char* name, void (*body)(TypeBuilder<T>&)) {
    TypeInfo info;
    info.name = name;
    info.type = std::type_index(typeid(T));
    // The tests run from component to data asset to game object, and what remains is a record. The
    // kind thus follows from the C++ type and is never stated in the registration.
    if constexpr (std::is_base_of_v<Component, T>) {
        info.kind = TypeKind::Component;
        // The cast goes to T* before void*, so the pointer is exactly what the field and handler
        // closures cast back to T.
        info.fromObject = [](Object* o) -> void* { return static_cast<void*>(dynamic_cast<T*>(o)); };
        if constexpr (!std::is_abstract_v<T> && std::is_default_constructible_v<T>) {
            info.createComponent = []() -> std::unique_ptr<Component> { return std::make_unique<T>(); };
        }
        info.hookBits = detail::HookBitsOf<T>();
    } else if constexpr (std::is_base_of_v<DataAsset, T>) {
        info.kind = TypeKind::DataAsset;
        info.fromObject = [](Object* o) -> void* { return static_cast<void*>(dynamic_cast<T*>(o)); };
        if constexpr (!std::is_abstract_v<T> && std::is_default_constructible_v<T>) {
            info.createAsset = []() -> std::shared_ptr<DataAsset> { return std::make_shared<T>(); };
        }
    } else if constexpr (std::is_same_v<T, GameObject>) {
        // A game object gets neither createComponent nor createAsset, so it cannot be created
        // through its TypeInfo.
        info.kind = TypeKind::GameObject;
        info.fromObject = [](Object* o) -> void* { return static_cast<void*>(dynamic_cast<T*>(o)); };
    } else {
        // Containers build an item as T{} before reading it, and the default codec copies a record
        // by assignment, so both abilities are required.
        static_assert(std::is_default_constructible_v<T> && std::is_copy_assignable_v<T>,
                      "records must be default-constructible and copyable");
        info.kind = TypeKind::Record;
    }
    // The entry is stored first and filled afterwards, so the builder writes into the registry's
    // own copy. The reference returned by Add has to stay valid until the body is done.
    TypeInfo& added = Add(std::move(info));
    TypeBuilder<T> builder(added);
    body(builder);
    // True in every case. The value only gives the macro's static variable something to be
    // initialised from and says nothing about a refused registration.
    return true;
}

template <class E>
bool TypeRegistry::RegisterEnum(const char* name, void (*body)(EnumBuilder<E>&)) {
    static_assert(std::is_enum_v<E>, "WRK_ENUM needs an enum");
    TypeInfo info;
    info.name = name;
    info.type = std::type_index(typeid(E));
    info.kind = TypeKind::Enum;
    TypeInfo& added = Add(std::move(info));
    // As in Register, the values are added to the stored entry, not to the local `info`, which has
    // been moved from.
    EnumBuilder<E> builder(added);
    body(builder);
    return true;
}

}  // namespace engine

#define WRK_DETAIL_CAT2(a, b) a##b
// The extra level expands the arguments before CAT2 pastes them. With the number 7, wrk_type_body_
// becomes wrk_type_body_7.
#define WRK_DETAIL_CAT(a, b) WRK_DETAIL_CAT2(a, b)
// __COUNTER__ comes in once as N, so the names of one registration share a number while two in the
// same .cpp differ. The outer function runs BASE_STMT and then the body, which needs the forward
// declaration because its definition comes last. The expansion ends with an open function header:
// the braces after the macro become its body, and `t` is the name they use.
#define WRK_DETAIL_TYPE(T, NAME, BASE_STMT, N)                                                          \
    static void WRK_DETAIL_CAT(wrk_type_body_, N)(::engine::TypeBuilder<T> & t);                     \
    static void WRK_DETAIL_CAT(wrk_type_outer_, N)(::engine::TypeBuilder<T> & t) {                   \
        BASE_STMT;                                                                                      \
        WRK_DETAIL_CAT(wrk_type_body_, N)(t);                                                           \
    }                                                                                                   \
    [[maybe_unused]] static const bool WRK_DETAIL_CAT(wrk_type_reg_, N) =                              \
        ::engine::TypeRegistry::Register<T>(NAME, &WRK_DETAIL_CAT(wrk_type_outer_, N));                 \
    static void WRK_DETAIL_CAT(wrk_type_body_, N)([[maybe_unused]] ::engine::TypeBuilder<T> & t)

// WRK_TYPE(T) { t.Field(...); ... } registers T under its spelled name.
#define WRK_TYPE(T) WRK_DETAIL_TYPE(T, #T, (void)0, __COUNTER__)
// Use this when the registered name should differ from the spelling: WRK_TYPE(engine::BoxCollider)
// would register "engine::BoxCollider", namespace included.
#define WRK_TYPE_NAMED(T, NAME) WRK_DETAIL_TYPE(T, NAME, (void)0, __COUNTER__)
// T and B are macro arguments, so a template type with a comma in its spelling, such as
// std::pair<int, int>, must be given an alias first.
#define WRK_TYPE_BASE(T, B) WRK_DETAIL_TYPE(T, #T, t.template Base<B>(), __COUNTER__)
#define WRK_TYPE_NAMED_BASE(T, NAME, B) WRK_DETAIL_TYPE(T, NAME, t.template Base<B>(), __COUNTER__)

// Same pattern as WRK_DETAIL_TYPE without the outer function, as an enum has no base to declare.
// The braces after the macro become the body, and the builder is called `e` there.
#define WRK_DETAIL_ENUM(E, NAME, N)                                                                     \
    static void WRK_DETAIL_CAT(wrk_enum_body_, N)(::engine::EnumBuilder<E> & e);                     \
    [[maybe_unused]] static const bool WRK_DETAIL_CAT(wrk_enum_reg_, N) =                              \
        ::engine::TypeRegistry::RegisterEnum<E>(NAME, &WRK_DETAIL_CAT(wrk_enum_body_, N));              \
    static void WRK_DETAIL_CAT(wrk_enum_body_, N)([[maybe_unused]] ::engine::EnumBuilder<E> & e)
// WRK_ENUM(E) { e.Value("Name", E::Name); ... } lets fields of type E read names as well as numbers.
#define WRK_ENUM(E) WRK_DETAIL_ENUM(E, #E, __COUNTER__)
#define WRK_ENUM_NAMED(E, NAME) WRK_DETAIL_ENUM(E, NAME, __COUNTER__)
