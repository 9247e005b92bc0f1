/*
 * Registers the fields of GamePrefabs under the names by which serialised data refers to them.
 * Renaming a quoted key therefore needs the same change in the asset, while renaming only the C++
 * member does not.
 */
#include "core/GamePrefabs.h"

#include "platform/engine/Resources.h"
#include "platform/engine/TypeRegistry.h"
#include "platform/io/Log.h"

WRK_TYPE(GamePrefabs) {
    t.Field("uiCanvasDemolition", &GamePrefabs::uiCanvasDemolition)
        .Field("uiCanvasRacing", &GamePrefabs::uiCanvasRacing)
        .Field("uiCanvasFreedrive", &GamePrefabs::uiCanvasFreedrive)
        .Field("uiCanvasPhotoMode", &GamePrefabs::uiCanvasPhotoMode)
        .Field("uiGameOver", &GamePrefabs::uiGameOver)
        .Field("uiPaused", &GamePrefabs::uiPaused)
        .Field("prefabSkidmarksMng", &GamePrefabs::prefabSkidmarksMng)
        .Field("coinEffects", &GamePrefabs::coinEffects)
        .Field("coinAmounts", &GamePrefabs::coinAmounts);
}
