/*
 * Holds the GLSL of the renderer as text: one vertex and fragment pair that preprocessor words
 * turn into sky, paint, glass, lit or soft variants, and a small fixed pair for depth passes. For
 * the variants, a generated header with the version and the defines is put in front of the body,
 * and the #ifdef blocks choose the code. Both stages of a program should be built from the same
 * words, because the outputs of one must match the inputs of the other. The depth pair bypasses
 * the header and carries its own version line.
 */
#include "platform/render/gl/ShaderSource.h"

#include <sstream>

namespace engine::gl {
namespace {

// Splits the words at whitespace and defines each as 1. For example, "LIT SHADOWS" gives the
// version line, "#define LIT 1", "#define SHADOWS 1" and the MAX_LIGHTS line. An empty string
// yields just the version and MAX_LIGHTS.
std::string Header(const std::string& defines) {
    // GLSL wants #version ahead of everything but comments and white space, which is why the
    // shared bodies have none of their own.
    std::string out = "#version 330 core\n";
    std::istringstream words(defines);
    std::string word;
    while (words >> word) out += "#define " + word + " 1\n";
    // Sizes the light arrays in the fragment shader from the C++ constant, so the two can't drift
    // apart. The shader loops up to u_lightCount without clamping it, so that uniform must not
    // exceed kMaxLights.
    out += "#define MAX_LIGHTS " + std::to_string(kMaxLights) + "\n";
    return out;
}

// The sky needs no vertex buffer: vertex ids 0, 1 and 2 give the corners (-1,-1), (3,-1) and
// (-1,3), one triangle that covers the whole view. Its z equals w, so its depth is exactly 1; over
// a depth buffer cleared to 1 it passes a less-or-equal test but not a less test. v_ray runs from
// the near to the far point of each corner and is normalized per fragment, after interpolation. In
// the mesh branch the tangent goes through the model matrix and the normal through u_normalMatrix,
// and a_tangent.w passes unchanged because its sign picks the bitangent's side.
const char* kVertex = R"GLSL(
#ifdef SKY
// The sky: one triangle over the whole view at the far plane; the view ray goes to the fragment.
uniform mat4 u_invViewProj;
out vec3 v_ray;
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2)) * 2.0 - 1.0;
    gl_Position = vec4(p, 1.0, 1.0);
    vec4 farPoint = u_invViewProj * vec4(p, 1.0, 1.0);
    vec4 nearPoint = u_invViewProj * vec4(p, -1.0, 1.0);
    v_ray = farPoint.xyz / farPoint.w - nearPoint.xyz / nearPoint.w;
}
#else
in vec3 a_position;
in vec3 a_normal;
in vec4 a_tangent;
in vec4 a_color;
in vec2 a_uv0;
uniform mat4 u_model;
uniform mat4 u_view;
uniform mat4 u_proj;
uniform mat3 u_normalMatrix;
out vec3 v_worldPos;
out vec3 v_normal;
out vec4 v_tangent;
out vec4 v_color;
out vec2 v_uv;
out vec4 v_clip;
void main() {
    vec4 world = u_model * vec4(a_position, 1.0);
    v_worldPos = world.xyz;
    v_normal = u_normalMatrix * a_normal;
    v_tangent = vec4(mat3(u_model) * a_tangent.xyz, a_tangent.w);
    v_color = a_color;
    v_uv = a_uv0;
    gl_Position = u_proj * (u_view * world);
    v_clip = gl_Position;
}
#endif
)GLSL";

// Shadow casters: depth only.
const char* kDepthVertex = R"GLSL(#version 330 core
in vec3 a_position;
uniform mat4 u_model;
uniform mat4 u_lightViewProj;
void main() { gl_Position = u_lightViewProj * (u_model * vec4(a_position, 1.0)); }
)GLSL";
// Writes no colour; the rasterizer's depth is all such a pass produces. The empty main is still
// needed, since BuildProgram compiles a fragment stage for every program.
const char* kDepthFragment = R"GLSL(#version 330 core
void main() {}
)GLSL";

const char* kFragment = R"GLSL(
#ifdef SKY
in vec3 v_ray;
out vec4 o_color;
uniform vec4 _SkyColor;      // overhead
uniform vec4 _HorizonColor;  // at the horizon
uniform vec4 _GroundColor;   // below it
uniform float _SunSize;      // the sun disc's radius in degrees; 0 hides it
uniform float _Exposure;
uniform vec4 u_fog;          // rgb colour, a density; 0 = no fog
uniform vec4 u_sunDir;       // the way the sun shines (w 1 when there is one)
uniform vec4 u_sunColor;
void main() {
    vec3 d = normalize(v_ray);
    float up = d.y;
    // A wide pale band at the horizon, deepening overhead; the ground colour a little below it.
    vec3 sky = up >= 0.0 ? mix(_HorizonColor.rgb, _SkyColor.rgb, pow(smoothstep(0.0, 1.0, up), 0.7))
                         : mix(_HorizonColor.rgb, _GroundColor.rgb, smoothstep(0.0, 0.25, -up));
    if (u_sunDir.w > 0.5 && _SunSize > 0.0) {
        float c = dot(d, -u_sunDir.xyz);
        float size = radians(_SunSize);
        float disc = smoothstep(cos(size), cos(size * 0.7), c);
        float glow = pow(max(c, 0.0), 48.0) * 0.35 + pow(max(c, 0.0), 6.0) * 0.08;
        sky += u_sunColor.rgb * (disc * 4.0 + glow) * (up > -0.02 ? 1.0 : 0.0);
    }
    // Fog thickens towards the horizon, so that fogged ground meets the sky.
    if (u_fog.a > 0.0) sky = mix(sky, u_fog.rgb, 1.0 - smoothstep(0.0, 0.3, abs(up)));
    o_color = vec4(sky * _Exposure, 1.0);
}
#else
in vec3 v_worldPos;
in vec3 v_normal;
in vec4 v_tangent;
in vec4 v_color;
in vec2 v_uv;
in vec4 v_clip;
out vec4 o_color;

uniform vec4 _Color;
uniform sampler2D _MainTex;
uniform vec4 _MainTex_ST;

#ifdef PAINT
uniform vec4 _Color0;
uniform vec4 _Color1;
uniform vec4 _Color2;
uniform vec4 _DecalColor1;
uniform sampler2D _MainTex2;
uniform vec4 _MainTex2_ST;
uniform sampler2D _DecalTex1;
uniform vec4 _DecalTex1_ST;
uniform sampler2D _DecalTex2;
uniform vec4 _DecalTex2_ST;
uniform sampler2D _DamageTex;
uniform vec4 _DamageTex_ST;
uniform float _Damage;
#endif
#ifdef REFLECTIVE
uniform sampler2D _ReflectionTex;
uniform float _RefAlpha;
#endif
#ifdef GLASS
uniform float _GlassAlpha;
#endif
#ifdef SOFT
// The depth of the opaque scene behind (a copy made after the opaque queue) and what turns window depth into
// the distance along the view: rows 3 and 4 of the projection's z and w (x = m22, y = m23, z = m32, w = m33).
uniform sampler2D u_sceneDepth;
uniform vec4 u_depthParams;
uniform int u_soft;     // 0: no scene depth this pass, nothing fades
uniform float _InvFade;  // 1 / the distance in metres over which a particle fades out in front of the scene
#endif

uniform vec4 u_fog;  // rgb colour, a density; 0 = no fog
uniform int u_lightCount;
uniform vec4 u_lightPos[MAX_LIGHTS];
uniform vec4 u_lightColor[MAX_LIGHTS];
uniform float u_lightRange[MAX_LIGHTS];
uniform vec4 u_lightSpot[MAX_LIGHTS];
uniform vec3 u_ambient;
uniform vec3 u_cameraPos;
#ifdef NORMALMAP
uniform sampler2D _BumpMap;
uniform vec4 _BumpMap_ST;
uniform int u_normalMaps;  // 0: the quality level draws no normal maps
#endif
#if defined(LIT) && defined(SHADOWS)
uniform sampler2DShadow u_shadowMap;
uniform mat4 u_shadowMatrix;
uniform vec4 u_shadowParams;  // x one texel in metres, y soft (3 x 3 taps), z on, w fade-out distance
uniform int u_shadowLight;
#endif

vec2 ST(vec4 st) { return v_uv * st.xy + st.zw; }

#ifdef SOFT
float ViewDepth(float windowDepth) {
    float ndc = windowDepth * 2.0 - 1.0;
    return (u_depthParams.y - ndc * u_depthParams.w) / (ndc * u_depthParams.z - u_depthParams.x);
}
// 0 where the billboard touches the scene, rising to 1 a fade distance in front of it.
float SoftFade() {
    if (u_soft == 0) return 1.0;
    float scene = texelFetch(u_sceneDepth, ivec2(gl_FragCoord.xy), 0).r;
    if (scene >= 1.0) return 1.0;  // nothing behind: the sky or the clear colour
    return clamp((ViewDepth(scene) - ViewDepth(gl_FragCoord.z)) * max(_InvFade, 0.0), 0.0, 1.0);
}
#endif

#if defined(LIT) && defined(SHADOWS)
// 1 lit, 0 in the sun's shadow. The point is pushed off the surface by a texel or two against acne.
float Shadow(vec3 n, vec3 l) {
    if (u_shadowParams.z < 0.5) return 1.0;
    float dist = length(u_cameraPos - v_worldPos);
    if (dist > u_shadowParams.w) return 1.0;
    float slope = clamp(1.0 - dot(n, l), 0.0, 1.0);
    vec3 p = v_worldPos + n * u_shadowParams.x * (0.6 + 1.6 * slope) + l * u_shadowParams.x * 0.5;
    vec4 s = u_shadowMatrix * vec4(p, 1.0);
    if (s.x <= 0.0 || s.x >= 1.0 || s.y <= 0.0 || s.y >= 1.0 || s.z >= 1.0) return 1.0;
    // Every tap compares bilinearly (2 x 2 texels), so no edge shows the map's texel steps. Hard shadows take
    // four taps half a texel apart (an edge about two texels wide), soft ones nine taps a texel apart.
    vec2 texel = 1.0 / vec2(textureSize(u_shadowMap, 0));
    float lit = 0.0;
    if (u_shadowParams.y > 0.5) {
        for (int y = -1; y <= 1; ++y)
            for (int x = -1; x <= 1; ++x) lit += texture(u_shadowMap, vec3(s.xy + vec2(x, y) * texel, s.z));
        lit /= 9.0;
    } else {
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 2; ++x)
                lit += texture(u_shadowMap, vec3(s.xy + (vec2(x, y) - 0.5) * texel, s.z));
        lit *= 0.25;
    }
    float fade = smoothstep(u_shadowParams.w * 0.8, u_shadowParams.w, dist);
    return mix(lit, 1.0, fade);
}
#endif

vec3 Light(vec3 albedo, vec3 n, float shininess, float specular) {
    vec3 result = albedo * u_ambient;
    vec3 view = normalize(u_cameraPos - v_worldPos);
    for (int i = 0; i < u_lightCount; ++i) {
        vec3 l;
        float attenuation = 1.0;
        if (u_lightPos[i].w == 0.0) {
            l = -u_lightPos[i].xyz;
        } else {
            vec3 d = u_lightPos[i].xyz - v_worldPos;
            float dist = length(d);
            l = d / max(dist, 1e-5);
            float f = clamp(1.0 - dist / max(u_lightRange[i], 1e-5), 0.0, 1.0);
            attenuation = f * f;
            if (u_lightPos[i].w > 1.5) {
                // Spot: full inside the inner fifth of the cone, fading to nothing at its edge.
                float cosAngle = dot(-l, u_lightSpot[i].xyz);
                float edge = u_lightSpot[i].w;
                attenuation *= smoothstep(edge, mix(edge, 1.0, 0.2), cosAngle);
            }
        }
        float diffuse = max(dot(n, l), 0.0);
        vec3 h = normalize(l + view);
        float spec = diffuse > 0.0 ? pow(max(dot(n, h), 0.0), shininess) * specular : 0.0;
#if defined(LIT) && defined(SHADOWS)
        if (i == u_shadowLight && diffuse > 0.0) attenuation *= Shadow(n, l);
#endif
        result += (albedo * diffuse + vec3(spec)) * u_lightColor[i].rgb * attenuation;
    }
    return result;
}

void main() {
    vec4 color = _Color * v_color;
#ifdef TEXTURE
    color *= texture(_MainTex, ST(_MainTex_ST));
#endif
#ifdef PAINT
    vec4 base = texture(_MainTex, ST(_MainTex_ST));
    vec3 albedo = base.rgb * _Color0.rgb * color.rgb;
    vec4 police = texture(_MainTex2, ST(_MainTex2_ST));
    albedo = mix(albedo, police.rgb, police.a);
    vec4 decal1 = texture(_DecalTex1, ST(_DecalTex1_ST)) * _DecalColor1;
    albedo = mix(albedo, decal1.rgb, decal1.a);
    vec4 decal2 = texture(_DecalTex2, ST(_DecalTex2_ST));
    albedo = mix(albedo, decal2.rgb, decal2.a);
    float wear = clamp(_Damage, 0.0, 1.0) * texture(_DamageTex, ST(_DamageTex_ST)).r;
    albedo = mix(albedo, albedo * 0.3 + vec3(0.04), wear);
    color = vec4(albedo, 1.0);
#endif
#ifdef LIT
    vec3 n = normalize(v_normal) * (gl_FrontFacing ? 1.0 : -1.0);
  #ifdef NORMALMAP
    // Tangent-space normal map. On paint the map holds the dents, so it shows as far as the paint is worn.
    vec3 t = v_tangent.xyz - n * dot(n, v_tangent.xyz);
    if (u_normalMaps != 0 && dot(t, t) > 1e-8) {
        t = normalize(t);
        vec3 b = cross(n, t) * (v_tangent.w < 0.0 ? -1.0 : 1.0);
        vec3 m = texture(_BumpMap, ST(_BumpMap_ST)).xyz * 2.0 - 1.0;
        vec3 bumped = normalize(t * m.x + b * m.y + n * max(m.z, 1e-3));
    #ifdef PAINT
        n = normalize(mix(n, bumped, wear));
    #else
        n = bumped;
    #endif
    }
  #endif
  #ifdef PAINT
    float specular = mix(0.6, 0.05, clamp(_Damage, 0.0, 1.0));
    vec3 lit = Light(color.rgb, n, 48.0, specular);
    float rim = pow(1.0 - max(dot(n, normalize(u_cameraPos - v_worldPos)), 0.0), 3.0);
    lit = mix(lit, _Color1.rgb * lit + _Color2.rgb * 0.1, rim * 0.35);
    color.rgb = lit;
  #elif defined(GLASS)
    color.rgb = Light(color.rgb, n, 96.0, 0.8);
  #else
    color.rgb = Light(color.rgb, n, 32.0, 0.15);
  #endif
#endif
#ifdef GLASS
    color.a *= _GlassAlpha;
#endif
#ifdef SOFT
    color.a *= SoftFade();
#endif
#ifdef REFLECTIVE
    vec2 screen = v_clip.xy / v_clip.w * 0.5 + 0.5;
    vec4 reflection = texture(_ReflectionTex, screen);
    color.rgb = mix(color.rgb, reflection.rgb, clamp(_RefAlpha, 0.0, 1.0));
#endif
#ifdef OPAQUE
    color.a = 1.0;
#endif
    if (u_fog.a > 0.0) {
        float f = length(u_cameraPos - v_worldPos) * u_fog.a;
        color.rgb = mix(u_fog.rgb, color.rgb, exp(-f * f));
    }
    o_color = color;
}
#endif
)GLSL";

}  // namespace

// With SKY this stage outputs v_ray alone, otherwise the mesh varyings. A program that mixes a SKY
// stage with a mesh stage fails to link, as the fragment inputs would have no source.
std::string VertexSource(const std::string& defines) { return Header(defines) + kVertex; }
// Returned without Header, whose #version line would clash with the one already in the text. The
// shader reads a_position alone, which BuildProgram's default list puts at location 0, so vertex
// arrays laid out for the mesh programs fit it as well.
std::string DepthVertexSource() { return kDepthVertex; }
std::string DepthFragmentSource() { return kDepthFragment; }
// Some words depend on others. SHADOWS and NORMALMAP change the shading just when LIT is defined
// too. PAINT samples _MainTex itself, so adding TEXTURE would multiply that texture in twice. If
// PAINT and GLASS are both given, the paint lighting wins and GLASS still scales the alpha. SKY
// takes a separate main that ignores the other words.
std::string FragmentSource(const std::string& defines) { return Header(defines) + kFragment; }

}  // namespace engine::gl
