#pragma once
// Scene: owns its game objects. SceneManager: the build list, the loaded scenes, loading.
//
// The build list comes from assets/resources/BuildSettings.json (a JSON array of scene names in build order);
// scene <name> is the document assets/resources/Scenes/<name>.json. Loading a scene replaces every loaded scene
// except the persistent one (objects marked DontDestroyOnLoad).
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/AsyncOperation.h"
#include "platform/engine/Event.h"

namespace engine {

class GameObject;

class Scene {
public:
    Scene(std::string name, int buildIndex);
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    const std::string& name() const { return name_; }
    // Position in the build list; -1 for scenes that are not in it (the persistent scene, scenes made in code).
    int buildIndex() const { return buildIndex_; }
    // A number unique to this scene instance.
    int handle() const { return handle_; }
    bool isLoaded() const { return loaded_; }
    int rootCount() const;
    std::vector<GameObject*> GetRootGameObjects() const;

private:
    friend class Runtime;
    friend class SceneManager;
    friend class GameObject;
    friend class Transform;
    friend struct Internal;
    std::string name_;
    int buildIndex_;
    int handle_;
    bool loaded_ = true;
    std::vector<std::unique_ptr<GameObject>> objects_;  // every object of the scene (creation order)
    std::vector<GameObject*> roots_;                     // root objects in sibling order
};

// Returned by LoadSceneAsync. progress climbs to 0.9 while the scene is prepared; with allowSceneActivation
// false it stays there; once activation is allowed the old scenes are unloaded, the new scene's objects are
// created (creation hooks run), it becomes the active scene, sceneLoaded fires and the operation is done.
class SceneLoadOperation : public AsyncOperation {
public:
    bool allowSceneActivation = true;
    const std::string& sceneName() const { return sceneName_; }

private:
    friend class SceneManager;
    friend class Runtime;
    friend struct Internal;
    std::string sceneName_;
    int buildIndex_ = -1;
    int stage_ = 0;
    std::shared_ptr<void> prepared_;  // the parsed scene document
};

class SceneManager {
public:
    // --- build list -------------------------------------------------------------------------------------------
    static int sceneCountInBuildSettings();
    // "" when out of range.
    static std::string GetSceneNameByBuildIndex(int index);
    // -1 when the name is not in the build list.
    static int GetBuildIndexByName(std::string_view name);
    // Reads assets/resources/BuildSettings.json again (done by the runtime at start).
    static bool LoadBuildSettings();
    // Replaces the build list (tests, tools).
    static void SetBuildList(std::vector<std::string> names);

    // --- loaded scenes ------------------------------------------------------------------------------------------
    static Scene& GetActiveScene();
    static void SetActiveScene(Scene& scene);
    // Loaded scenes, the persistent one not counted.
    static int sceneCount();
    static Scene* GetSceneAt(int index);
    static Scene* GetSceneByName(std::string_view name);
    // The scene of the objects that survive scene loads.
    static Scene& persistentScene();
    // Adds an empty scene and makes it active, keeping the others (tests, tools; the game loads scenes).
    static Scene& CreateScene(std::string name);

    // --- loading ------------------------------------------------------------------------------------------------
    // Loads at the end of the current frame. An unknown name or index logs an error and loads nothing.
    static void LoadScene(std::string_view name);
    static void LoadScene(int buildIndex);
    // nullptr (with an error line) for a scene that is not in the build list.
    static std::shared_ptr<SceneLoadOperation> LoadSceneAsync(std::string_view name);
    static std::shared_ptr<SceneLoadOperation> LoadSceneAsync(int buildIndex);

    // Fires after a scene was loaded and became active.
    static Event<Scene&>& sceneLoaded();
};

}  // namespace engine
