#include "platform/render/gl/ShaderSource.h"

#include <sstream>

namespace engine::gl {
namespace {

std::string Header(const std::string& defines) {
    std::string out = "#version 330 core\n";
    std::istringstream words(defines);
    std::string word;
    while (words >> word) out += "#define " + word + " 1\n";
    out += "#define MAX_LIGHTS " + std::to_string(kMaxLights) + "\n";
    return out;
}

const char* kVertex = R"GLSL(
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
out vec4 v_color;
out vec2 v_uv;
out vec4 v_clip;
void main() {
    vec4 world = u_model * vec4(a_position, 1.0);
    v_worldPos = world.xyz;
    v_normal = u_normalMatrix * a_normal;
    v_color = a_color;
    v_uv = a_uv0;
    gl_Position = u_proj * (u_view * world);
    v_clip = gl_Position;
}
)GLSL";

const char* kFragment = R"GLSL(
in vec3 v_worldPos;
in vec3 v_normal;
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

uniform vec4 u_fog;  // rgb colour, a density; 0 = no fog
uniform int u_lightCount;
uniform vec4 u_lightPos[MAX_LIGHTS];
uniform vec4 u_lightColor[MAX_LIGHTS];
uniform float u_lightRange[MAX_LIGHTS];
uniform vec4 u_lightSpot[MAX_LIGHTS];
uniform vec3 u_ambient;
uniform vec3 u_cameraPos;

vec2 ST(vec4 st) { return v_uv * st.xy + st.zw; }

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
)GLSL";

}  // namespace

std::string VertexSource(const std::string& defines) { return Header(defines) + kVertex; }
std::string FragmentSource(const std::string& defines) { return Header(defines) + kFragment; }

}  // namespace engine::gl
