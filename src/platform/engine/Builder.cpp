// Building game objects from JSON documents (scenes, templates) and from live objects (clones), and reading
// data assets.
#include <unordered_map>
#include <unordered_set>

#include <nlohmann/json.hpp>

#include "platform/engine/GameObject.h"
#include "platform/engine/Resources.h"
#include "platform/engine/Runtime.h"
#include "platform/engine/Scene.h"
#include "platform/engine/Template.h"
#include "platform/engine/Transform.h"
#include "platform/engine/TypeRegistry.h"
#include "platform/engine/detail/World.h"
#include "platform/io/Log.h"

namespace engine {

using detail::W;
using IdMap = std::unordered_map<std::int64_t, Object*>;

namespace detail {
// AttachBuilt empties the object list when it hands the tree to a scene, so this frees only trees
// that were never attached.
BuiltTree::~BuiltTree() { Discard(); }

// Works in two passes: the behaviours are forgotten while every object still exists, and only then
// are the objects freed. Walking backwards gives children first because a parent is pushed before
// its children are built. The roots and the clone map hold bare pointers into those objects, so
// they are cleared too.
void BuiltTree::Discard() {
    // Objects that were never attached: free them without hooks (none ran), children before parents.
    for (auto it = objects.rbegin(); it != objects.rend(); ++it) {
        GameObject* go = it->get();
        if (!go) continue;
        for (auto& c : go->components())
            if (auto* b = dynamic_cast<Behaviour*>(c.get())) Internal::ForgetBehaviour(*b);
    }
    for (auto it = objects.rbegin(); it != objects.rend(); ++it) it->reset();
    objects.clear();
    roots.clear();
    cloneMap.clear();
}
}  // namespace detail

namespace {

// A component whose fields wait for the second pass. The json and ids pointers are borrowed: the
// first points into a document that must outlive the build, the second into a map owned by
// BuildState::scopes.
struct PendingFields {
    Component* comp;
    const TypeInfo* info;
    const nlohmann::json* json;
    std::string objectPath;
    std::string file;
    const IdMap* ids;
};

// State shared by the whole recursion of one BuildFromJson call. Each document instance gets its
// own id map in scopes, so two instances of one template can use the same ids without a clash. The
// maps sit behind unique_ptr, so references to them stay valid when the vector grows.
struct BuildState {
    detail::BuiltTree& out;
    std::string& error;
    std::vector<PendingFields> pending;
    std::vector<std::unique_ptr<IdMap>> scopes;
    std::vector<std::shared_ptr<Template>> nestedTemplates;  // kept alive while their documents are read
    int nesting = 0;
};

std::string Where(const std::string& file, const std::string& path) {
    return fmt::format("{}: object '{}'", file, path);
}

// Returns false in every case, so that a bool function can return the call itself; functions that
// return a pointer add ", nullptr". A message reads like "a.json: object 'Car/Wheel', field
// 'layer': expected a layer 0..31".
bool Fail(BuildState& st, const std::string& file, const std::string& path, std::string_view field,
          std::string_view msg) {
    if (field.empty()) st.error = fmt::format("{}: {}", Where(file, path), msg);
    else st.error = fmt::format("{}, field '{}': {}", Where(file, path), field, msg);
    return false;
}

// Every element is checked before v is written, so a failed read leaves v as it was.
bool ReadVec3(const nlohmann::json& j, Vector3& v) {
    if (!j.is_array() || j.size() != 3) return false;
    for (auto& e : j)
        if (!e.is_number()) return false;
    v = {j[0].get<float>(), j[1].get<float>(), j[2].get<float>()};
    return true;
}

// Fields left out take the defaults (position and rotation zero, scale one), not the values t has
// now. A template instance that gives only a position therefore also resets the rotation and scale
// of the template's root. The setters run after the whole object was read, so an error leaves t
// unchanged.
bool ReadTransform(BuildState& st, const std::string& file, const std::string& path, const nlohmann::json& j,
                   Transform& t) {
    if (!j.is_object()) return Fail(st, file, path, "transform", "expected an object");
    Vector3 pos = Vector3::zero(), euler = Vector3::zero(), scale = Vector3::one();
    for (auto it = j.begin(); it != j.end(); ++it) {
        const std::string& k = it.key();
        Vector3* target = k == "position" ? &pos : k == "rotation" ? &euler : k == "scale" ? &scale : nullptr;
        if (!target) return Fail(st, file, path, "transform." + k, "unknown field");
        if (!ReadVec3(it.value(), *target)) return Fail(st, file, path, "transform." + k, "expected [x, y, z]");
    }
    t.SetLocalPosition(pos);
    t.SetLocalRotation(Quaternion::Euler(euler));
    t.SetLocalScale(scale);
    return true;
}

// Ownership goes to the built tree at once, so an error at any later point can simply return and
// leave the freeing to Discard. Without a parent the object is recorded as a root.
GameObject* NewObject(BuildState& st, std::string name, Transform* parent) {
    auto owned = std::make_unique<GameObject>(std::move(name));
    GameObject* go = owned.get();
    st.out.objects.push_back(std::move(owned));
    if (parent) {
        Internal::LinkDetached(*go->transform(), *parent);
    } else {
        st.out.roots.push_back(go);
    }
    return go;
}

// Declared ahead because BuildObject and BuildNested call each other.
GameObject* BuildObject(BuildState& st, const nlohmann::json& j, Transform* parent, const std::string& parentPath,
                        IdMap& ids, const std::string& file);

// The id is optional. Game objects and components share one map per scope, so a component may not
// reuse the id of an object in the same document.
bool ReadId(BuildState& st, const nlohmann::json& j, IdMap& ids, Object* obj, const std::string& file,
            const std::string& path) {
    auto it = j.find("id");
    if (it == j.end()) return true;
    if (!it->is_number_integer()) return Fail(st, file, path, "id", "expected an integer");
    std::int64_t id = it->get<std::int64_t>();
    if (!ids.emplace(id, obj).second) return Fail(st, file, path, "id", fmt::format("id {} is used twice", id));
    return true;
}

// Builds the referenced template in an id scope of its own, then applies the instance's overrides
// to the template's root. The instance's id goes into the outer map and stands for that root; ids
// inside the template are not visible to the outer document.
GameObject* BuildNested(BuildState& st, const nlohmann::json& j, Transform* parent, const std::string& parentPath,
                        IdMap& ids, const std::string& file) {
    std::string label = parentPath.empty() ? "(template)" : parentPath + "/(template)";
    const nlohmann::json& ref = j["template"];
    if (!ref.is_string()) return Fail(st, file, label, "template", "expected a resource path"), nullptr;
    // Stops templates that include themselves, directly or in a circle. The counter is 0 at the
    // first nested template and the test passes up to 16, so 17 levels can be open and the next
    // one fails.
    if (st.nesting > 16) return Fail(st, file, label, "template", "templates nested too deeply"), nullptr;
    std::string err;
    // The lambda accepts only assets that really are templates, which the static cast below relies
    // on.
    auto asset = Internal::LoadQuiet(ref.get<std::string>(), typeid(Template),
                                     [](Asset* a) { return dynamic_cast<Template*>(a) != nullptr; }, err);
    if (!asset) return Fail(st, file, label, "template", err), nullptr;
    auto tpl = std::static_pointer_cast<Template>(asset);
    // The pending entries point into this template's document until ReadPendingFields has run, so
    // the template must stay loaded until then.
    st.nestedTemplates.push_back(tpl);
    st.scopes.push_back(std::make_unique<IdMap>());
    ++st.nesting;
    // Errors inside the template are reported against the template's own file; errors in the
    // overrides below name the outer file.
    GameObject* go = BuildObject(st, tpl->document(), parent, parentPath, *st.scopes.back(), tpl->file());
    --st.nesting;
    if (!go) return nullptr;
    // Taken before the overrides are applied, so messages show the name from the template even
    // when the instance renames the root.
    std::string path = parentPath.empty() ? go->name() : parentPath + "/" + go->name();
    for (auto it = j.begin(); it != j.end(); ++it) {
        const std::string& k = it.key();
        const auto& v = it.value();
        // The template reference was used above, and the id is read after the loop.
        if (k == "template" || k == "id") continue;
        if (k == "name") {
            if (!v.is_string()) return Fail(st, file, path, k, "expected a string"), nullptr;
            go->SetName(v.get<std::string>());
        } else if (k == "active") {
            if (!v.is_boolean()) return Fail(st, file, path, k, "expected a bool"), nullptr;
            Internal::SetActiveSelfDetached(*go, v.get<bool>());
        } else if (k == "layer") {
            if (!v.is_number_integer() || v.get<int>() < 0 || v.get<int>() > 31)
                return Fail(st, file, path, k, "expected a layer 0..31"), nullptr;
            go->SetLayer(v.get<int>());
        } else if (k == "transform") {
            if (!ReadTransform(st, file, path, v, *go->transform())) return nullptr;
        } else {
            return Fail(st, file, path, k, "unknown field (a template instance takes name, active, layer, transform)"),
                   nullptr;
        }
    }
    if (!ReadId(st, j, ids, go, file, path)) return nullptr;
    return go;
}

// Builds one object and its subtree, depth first: plain fields, id, components, then children.
// Component fields are only queued. On failure it returns null with the error set, and the
// half-built objects stay in the output tree until BuildFromJson discards them.
GameObject* BuildObject(BuildState& st, const nlohmann::json& j, Transform* parent, const std::string& parentPath,
                        IdMap& ids, const std::string& file) {
    if (!j.is_object()) {
        Fail(st, file, parentPath.empty() ? "(root)" : parentPath + "/?", "", "expected an object");
        return nullptr;
    }
    if (j.contains("template")) return BuildNested(st, j, parent, parentPath, ids, file);

    // The name is read ahead of the other fields because creating the object and the path used in
    // error messages both need it.
    std::string name = "GameObject";
    if (auto it = j.find("name"); it != j.end()) {
        if (!it->is_string()) {
            Fail(st, file, parentPath.empty() ? "(unnamed)" : parentPath + "/(unnamed)", "name", "expected a string");
            return nullptr;
        }
        name = it->get<std::string>();
    }
    std::string path = parentPath.empty() ? name : parentPath + "/" + name;
    GameObject* go = NewObject(st, name, parent);
    // A key that is neither handled here nor in the skip list is an error, so a misspelt field
    // fails the build instead of being ignored.
    for (auto it = j.begin(); it != j.end(); ++it) {
        const std::string& k = it.key();
        const auto& v = it.value();
        if (k == "name" || k == "id" || k == "components" || k == "children") continue;
        if (k == "layer") {
            // The range is tested on the 64-bit value, before narrowing: 4294967297 is refused and
            // does not turn into layer 1.
            if (!v.is_number_integer() || v.get<std::int64_t>() < 0 || v.get<std::int64_t>() > 31)
                return Fail(st, file, path, k, "expected a layer 0..31"), nullptr;
            go->SetLayer(v.get<int>());
        } else if (k == "active") {
            if (!v.is_boolean()) return Fail(st, file, path, k, "expected a bool"), nullptr;
            Internal::SetActiveSelfDetached(*go, v.get<bool>());
        } else if (k == "transform") {
            if (!ReadTransform(st, file, path, v, *go->transform())) return nullptr;
        } else {
            return Fail(st, file, path, k, "unknown field"), nullptr;
        }
    }
    if (!ReadId(st, j, ids, go, file, path)) return nullptr;

    if (auto it = j.find("components"); it != j.end()) {
        if (!it->is_array()) return Fail(st, file, path, "components", "expected an array"), nullptr;
        for (std::size_t i = 0; i < it->size(); ++i) {
            const auto& cj = (*it)[i];
            std::string where = fmt::format("components[{}]", i);
            if (!cj.is_object()) return Fail(st, file, path, where, "expected an object"), nullptr;
            auto t = cj.find("type");
            if (t == cj.end() || !t->is_string())
                return Fail(st, file, path, where + ".type", "expected a component type name"), nullptr;
            std::string type = t->get<std::string>();
            const TypeInfo* info = TypeRegistry::Find(type);
            if (!info || info->kind != TypeKind::Component)
                return Fail(st, file, path, where + ".type", fmt::format("unknown component type '{}'", type)),
                       nullptr;
            // A type can be registered without a factory; it is then known by name but cannot be
            // built from a document.
            if (!info->createComponent)
                return Fail(st, file, path, where + ".type",
                            fmt::format("component type '{}' cannot be created (abstract)", type)),
                       nullptr;
            Component* c = go->AttachComponent(info->createComponent(), info->hookBits, false);
            if (!ReadId(st, cj, ids, c, file, path)) return nullptr;
            // Fields are read once all objects exist. By then the id map is complete, so a field
            // can refer to an object that comes later in the document.
            st.pending.push_back({c, info, &cj, path, file, &ids});
        }
    }
    if (auto it = j.find("children"); it != j.end()) {
        if (!it->is_array()) return Fail(st, file, path, "children", "expected an array"), nullptr;
        for (const auto& child : *it)
            if (!BuildObject(st, child, go->transform(), path, ids, file)) return nullptr;
    }
    return go;
}

// The second pass: fills the queued components in the order they were built and stops at the first
// error. Each component gets the id map of the document it came from.
bool ReadPendingFields(BuildState& st) {
    for (auto& p : st.pending) {
        ReadContext ctx;
        ctx.file = p.file;
        ctx.objectPath = p.objectPath;
        ctx.component = p.info->name;
        ctx.ids = p.ids;
        for (auto it = p.json->begin(); it != p.json->end(); ++it) {
            const std::string& k = it.key();
            if (k == "type" || k == "id") continue;
            // The enabled flag belongs to Behaviour and is handled here, outside the registered
            // fields. Success continues with the next key; both failures fall through to the
            // shared error return.
            if (k == "enabled") {
                auto* b = dynamic_cast<Behaviour*>(p.comp);
                ReadContext::FieldScope scope(ctx, k);
                if (!b) {
                    ctx.Fail("only behaviours have an enabled flag");
                } else if (!it.value().is_boolean()) {
                    ctx.Fail("expected a bool");
                } else {
                    b->SetEnabled(it.value().get<bool>());
                    continue;
                }
                st.error = ctx.error();
                return false;
            }
            // The field functions take an untyped pointer, so they must be given the one
            // fromObject returns, not the Component pointer itself.
            void* obj = p.info->fromObject(p.comp);
            const FieldInfo* f = p.info->FindField(k, obj);
            ReadContext::FieldScope scope(ctx, k);
            if (!f) {
                ctx.Fail("unknown field");
                st.error = ctx.error();
                return false;
            }
            if (!f->read(obj, it.value(), ctx)) {
                // A reader may return false without giving a reason; this makes sure the error is
                // not left without one.
                if (!ctx.failed()) ctx.Fail("invalid value");
                st.error = ctx.error();
                return false;
            }
        }
    }
    return true;
}

}  // namespace

// Writes the flag and nothing else. The builders use it on trees that are not yet in a scene.
void Internal::SetActiveSelfDetached(GameObject& go, bool active) { go.activeSelf_ = active; }
// Sets both sides of the link and leaves the child's local pose alone. The child goes to the end
// of the list, so siblings keep the order in which they were built.
void Internal::LinkDetached(Transform& child, Transform& parent) {
    child.parent_ = &parent;
    parent.children_.push_back(&child);
}

// Builds a tree that belongs to no scene, in two passes: objects and components first, component
// fields second. With isList the document is an array of root objects, otherwise a single root. On
// failure the output is empty and error holds the reason; on success the caller passes the tree to
// AttachBuilt, which runs the creation hooks.
bool Internal::BuildFromJson(const nlohmann::json& doc, bool isList, const std::string& file, detail::BuiltTree& out,
                             std::string& error) {
    BuildState st{out, error, {}, {}, {}, 0};
    st.scopes.push_back(std::make_unique<IdMap>());
    bool ok = true;
    if (isList) {
        if (!doc.is_array()) {
            error = fmt::format("{}: field 'objects': expected an array of objects", file);
            ok = false;
        } else {
            // All roots of the list share the first id map, so objects under different roots can
            // refer to each other and an id must be unique across the whole list.
            for (const auto& o : doc)
                if (!BuildObject(st, o, nullptr, "", *st.scopes.front(), file)) {
                    ok = false;
                    break;
                }
        }
    } else {
        ok = BuildObject(st, doc, nullptr, "", *st.scopes.front(), file) != nullptr;
    }
    if (ok) ok = ReadPendingFields(st);
    if (!ok) {
        out.Discard();  // frees everything built so far (no hooks ran)
    }
    return ok;
}

namespace {
// Pairs a source component with its copy for the field pass in BuildClone.
struct CloneCopy {
    const Component* src;
    Component* dst;
    const TypeInfo* info;
};

// Copies the structure only: objects, local poses, layers, active flags and empty components. Each
// source object, transform and component is entered in cloneMap together with its copy. Destroyed
// children and components are left out. On failure the partial copy stays in the output for
// BuildClone to discard.
bool CloneObject(const GameObject& src, Transform* parent, detail::BuiltTree& out, std::vector<CloneCopy>& copies,
                 std::string& error, const std::string& parentPath) {
    std::string path = parentPath.empty() ? src.name() : parentPath + "/" + src.name();
    auto owned = std::make_unique<GameObject>(src.name());
    GameObject* go = owned.get();
    out.objects.push_back(std::move(owned));
    if (parent) {
        Internal::LinkDetached(*go->transform(), *parent);
    } else {
        out.roots.push_back(go);
    }
    go->SetLayer(src.layer());
    Internal::SetActiveSelfDetached(*go, src.activeSelf());
    const Transform& st = *src.transform();
    go->transform()->SetLocalPositionAndRotation(st.localPosition(), st.localRotation());
    go->transform()->SetLocalScale(st.localScale());
    out.cloneMap[&src] = go;
    out.cloneMap[src.transform()] = go->transform();
    // Starts at 1 because slot 0 holds the Transform, which was copied by hand above.
    for (std::size_t i = 1; i < src.components().size(); ++i) {
        const Component& c = *src.components()[i];
        if (c.destroyed()) continue;
        const TypeInfo* info = TypeRegistry::FindFor(c);
        // One component that cannot be recreated fails the whole clone; it is not dropped silently
        // from the copy.
        if (!info || !info->createComponent) {
            error = fmt::format("Instantiate: object '{}': component of type '{}' is not registered and cannot be cloned",
                                path, typeid(c).name());
            return false;
        }
        Component* copy = go->AttachComponent(info->createComponent(), info->hookBits, false);
        // As in the JSON path, the enabled flag is carried over separately from the registered
        // fields.
        if (auto* b = dynamic_cast<const Behaviour*>(&c)) static_cast<Behaviour*>(copy)->SetEnabled(b->enabled());
        out.cloneMap[&c] = copy;
        copies.push_back({&c, copy, info});
    }
    const Transform& t = *src.transform();
    for (int i = 0; i < t.childCount(); ++i) {
        const GameObject& child = *t.GetChild(i)->gameObject();
        if (child.destroyed()) continue;
        if (!CloneObject(child, go->transform(), out, copies, error, path)) return false;
    }
    return true;
}
}  // namespace

// Fields are copied only after the whole structure exists. The map given to the field copiers then
// already has the counterpart of every cloned object, including those cloned after the component
// that refers to them.
bool Internal::BuildClone(const GameObject& original, detail::BuiltTree& out, std::string& error) {
    std::vector<CloneCopy> copies;
    if (!CloneObject(original, nullptr, out, copies, error, "")) {
        out.Discard();
        return false;
    }
    CopyContext ctx;
    ctx.map = out.cloneMap;
    for (auto& c : copies) {
        void* d = c.info->fromObject(c.dst);
        // fromObject takes a non-const pointer. The source is still only read, since the copier
        // receives it as a const pointer.
        void* s = c.info->fromObject(const_cast<Component*>(c.src));
        c.info->ForEachFieldPair(d, s, [&](const FieldInfo& f, void* dp, const void* sp) { f.copy(dp, sp, ctx); });
    }
    return true;
}

// Moves a finished tree into a scene. All objects are adopted, linked and posed before the first
// creation hook runs, so a hook finds the whole tree in place. The tree is left empty, and the
// result holds the roots that the hooks did not free.
std::vector<GameObject*> Internal::AttachBuilt(detail::BuiltTree& tree, Scene& scene, Transform* parent,
                                               const AttachPose& pose) {
    std::vector<GameObject*> roots = tree.roots;
    // A parent that is destroyed or in no scene is ignored, and the objects become roots of the
    // scene.
    if (parent && (parent->destroyed() || !parent->gameObject()->scene())) parent = nullptr;
    for (auto& owned : tree.objects) AdoptIntoScene(std::move(owned), scene);
    tree.objects.clear();
    tree.roots.clear();
    for (GameObject* go : roots) {
        Transform* t = go->transform();
        // Read before the parent is linked, while the root's local pose is still the one it was
        // built with.
        Vector3 lp = t->localPosition();
        Quaternion lr = t->localRotation();
        if (parent) {
            t->parent_ = parent;
            parent->children_.push_back(t);
        } else {
            scene.roots_.push_back(go);
        }
        // An explicit pose is in world space and wins. Otherwise worldPositionStays treats the
        // root's own pose as a world pose, and without it the pose stays local to the parent. For
        // example, with a root at (1, 0, 0) and an unrotated, unscaled parent at (10, 0, 0), the
        // root ends at world (1, 0, 0) with the flag and at (11, 0, 0) without it.
        if (pose.has) {
            t->SetPositionAndRotation(pose.position, pose.rotation);
        } else if (parent && pose.worldPositionStays) {
            t->SetPositionAndRotation(lp, lr);
        }
        // The parent pointer was written directly, and in the last case no pose setter has run
        // since, so the transform is marked here.
        t->MarkDirty();
    }
    // A creation hook may free a later root (DestroyImmediate): watch each root's life block while the hooks
    // run. A root that was only marked (Destroy) is still returned; it goes at the end of the frame.
    std::vector<std::shared_ptr<detail::Life>> lives;
    // The blocks are collected before the first hook runs. Being shared, they can still be read
    // after their object is gone, when the root pointer itself may no longer be followed.
    lives.reserve(roots.size());
    for (GameObject* go : roots) lives.push_back(go->LifeBlock());
    for (std::size_t i = 0; i < roots.size(); ++i)
        if (!lives[i]->freed) Runtime::RunCreationHooks(*roots[i]);
    std::vector<GameObject*> alive;
    for (std::size_t i = 0; i < roots.size(); ++i)
        if (!lives[i]->freed) alive.push_back(roots[i]);
    return alive;
}

// --- Instantiate ----------------------------------------------------------------------------------------------
namespace {
// Builds a fresh tree from the template's document on each call. Failures are logged and give
// null; the result is also null when a creation hook freed the new root.
GameObject* InstantiateTemplate(const Template& tpl, Transform* parent, const Internal::AttachPose& pose) {
    auto& w = W();
    if (!w.initialized || !w.active) {
        Log::Error("Instantiate: the engine runtime is not running");
        return nullptr;
    }
    detail::BuiltTree tree;
    std::string error;
    if (!Internal::BuildFromJson(tpl.document(), false, tpl.file(), tree, error)) {
        Log::Error(error);
        return nullptr;
    }
    // A parent decides the scene, so the new object lands beside it even when another scene is
    // active.
    Scene& scene = (parent && parent->gameObject()->scene()) ? *parent->gameObject()->scene() : *w.active;
    auto roots = Internal::AttachBuilt(tree, scene, parent, pose);
    return roots.empty() ? nullptr : roots.front();
}

GameObject* InstantiateObject(const GameObject& original, Transform* parent, Internal::AttachPose pose,
                              bool poseFromOriginal) {
    auto& w = W();
    if (!w.initialized || !w.active) {
        Log::Error("Instantiate: the engine runtime is not running");
        return nullptr;
    }
    // CloneObject skips destroyed children but does not test the object it starts from, so that is
    // tested here.
    if (original.destroyed()) {
        Log::Errorf("Instantiate: '{}' is destroyed", original.name());
        return nullptr;
    }
    // The copied local pose is relative to the original's parent, which the clone may not share.
    // An original at local (1, 0, 0) under a plain parent at (10, 0, 0) stands at world (11, 0,
    // 0); a clone without a parent would land at (1, 0, 0) if the world pose were not passed on.
    if (poseFromOriginal) {
        pose.has = true;
        pose.position = original.transform()->position();
        pose.rotation = original.transform()->rotation();
    }
    detail::BuiltTree tree;
    std::string error;
    if (!Internal::BuildClone(original, tree, error)) {
        Log::Error(error);
        return nullptr;
    }
    Scene& scene = (parent && parent->gameObject()->scene()) ? *parent->gameObject()->scene() : *w.active;
    auto roots = Internal::AttachBuilt(tree, scene, parent, pose);
    return roots.empty() ? nullptr : roots.front();
}
}  // namespace

GameObject* Object::Instantiate(const Template& original) { return InstantiateTemplate(original, nullptr, {}); }

GameObject* Object::Instantiate(const Template& original, Transform* parent, bool worldPositionStays) {
    Internal::AttachPose pose;
    pose.worldPositionStays = worldPositionStays;
    return InstantiateTemplate(original, parent, pose);
}

// Position and rotation are in world space even when a parent is given. The scale still comes from
// the template.
GameObject* Object::Instantiate(const Template& original, const Vector3& position, const Quaternion& rotation,
                                Transform* parent) {
    Internal::AttachPose pose;
    pose.has = true;
    pose.position = position;
    pose.rotation = rotation;
    return InstantiateTemplate(original, parent, pose);
}

namespace {
// Lets the shared_ptr overloads log an error and return null for a missing template instead of
// dereferencing it.
bool Present(const std::shared_ptr<Template>& t) {
    if (!t) Log::Error("Instantiate: the template is missing (null)");
    return bool(t);
}
}  // namespace

GameObject* Object::Instantiate(const std::shared_ptr<Template>& original) {
    return Present(original) ? Instantiate(*original) : nullptr;
}
GameObject* Object::Instantiate(const std::shared_ptr<Template>& original, Transform* parent,
                                bool worldPositionStays) {
    return Present(original) ? Instantiate(*original, parent, worldPositionStays) : nullptr;
}
GameObject* Object::Instantiate(const std::shared_ptr<Template>& original, const Vector3& position,
                                const Quaternion& rotation, Transform* parent) {
    return Present(original) ? Instantiate(*original, position, rotation, parent) : nullptr;
}

GameObject* Object::Instantiate(const GameObject& original) {
    return InstantiateObject(original, nullptr, {}, true);
}

GameObject* Object::Instantiate(const GameObject& original, Transform* parent, bool worldPositionStays) {
    Internal::AttachPose pose;
    // Without a parent the world pose of the original is used whatever the flag says, because its
    // local pose only has meaning under its own parent.
    return InstantiateObject(original, parent, pose, worldPositionStays || !parent);
}

GameObject* Object::Instantiate(const GameObject& original, const Vector3& position, const Quaternion& rotation,
                                Transform* parent) {
    Internal::AttachPose pose;
    pose.has = true;
    pose.position = position;
    pose.rotation = rotation;
    return InstantiateObject(original, parent, pose, false);
}

namespace detail {
// Finds the matching component by its position among the live ones, which works because cloning
// keeps their order and leaves out destroyed ones. With Transform, a destroyed A and B on the
// original, B has index 1, and index 1 on the copy is B as well. The live components of both
// objects must still line up when this is called; null means the copy has too few.
Component* CounterpartOf(const Component& original, GameObject& copyRoot) {
    const GameObject* go = original.gameObject();
    int index = 0;
    for (auto& c : go->components()) {
        if (c->destroyed()) continue;
        if (c.get() == &original) break;
        ++index;
    }
    int k = 0;
    for (auto& c : copyRoot.components()) {
        if (c->destroyed()) continue;
        if (k == index) return c.get();
        ++k;
    }
    return nullptr;
}
}  // namespace detail

// --- data assets ----------------------------------------------------------------------------------------------
std::shared_ptr<Asset> Internal::BuildDataAsset(const nlohmann::json& doc, const std::string& file,
                                                const std::string& path, std::string& error) {
    // The caller must have checked that the document is an object with a string "type": the const
    // operator[] does not handle a missing key, and get_ref throws on another type.
    const std::string& typeName = doc["type"].get_ref<const std::string&>();
    const TypeInfo* info = TypeRegistry::Find(typeName);
    if (!info || info->kind != TypeKind::DataAsset) {
        error = fmt::format("{}: field 'type': unknown data asset type '{}'", file, typeName);
        return nullptr;
    }
    if (!info->createAsset) {
        error = fmt::format("{}: field 'type': data asset type '{}' cannot be created (abstract)", file, typeName);
        return nullptr;
    }
    std::shared_ptr<DataAsset> asset = info->createAsset();
    asset->SetPath(path);
    // The asset is named after the last part of its path: "ScriptableObjects/Cars" gives "Cars",
    // and a path without a slash is used whole.
    std::size_t slash = path.rfind('/');
    asset->SetName(slash == std::string::npos ? path : path.substr(slash + 1));
    // No id map is set here, unlike for components: a data asset document has no objects to refer
    // to.
    ReadContext ctx;
    ctx.file = file;
    ctx.component = info->name;
    // Follows the same rules as component fields: an unknown key or a bad value ends the load, and
    // the partly filled asset is released on return.
    for (auto it = doc.begin(); it != doc.end(); ++it) {
        const std::string& k = it.key();
        if (k == "type") continue;
        void* obj = info->fromObject(asset.get());
        const FieldInfo* f = info->FindField(k, obj);
        ReadContext::FieldScope scope(ctx, k);
        if (!f) {
            ctx.Fail("unknown field");
            error = ctx.error();
            return nullptr;
        }
        if (!f->read(obj, it.value(), ctx)) {
            if (!ctx.failed()) ctx.Fail("invalid value");
            error = ctx.error();
            return nullptr;
        }
    }
    // Reached only when every field was read, so the hook does not see a partly filled asset.
    asset->OnCreate();
    return asset;
}

}  // namespace engine
