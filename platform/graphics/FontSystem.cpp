#include "platform/graphics/FontSystem.h"

#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>

#include <algorithm>
#include <cctype>
#include <memory>

#include "platform/foundation/Environment.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kSystemFamily = "DejaVu Sans";

struct State {
    fs::path folder;   // the bundle's fonts folder these fonts were read from
    FcConfig* config = nullptr;
    PangoFontMap* fontMap = nullptr;
    PangoContext* context = nullptr;
    std::vector<FontSystem::Face> faces;
    std::vector<fs::path> files;   // registered at run time, carried over when the bundle changes
};

std::string folded(const std::string& s)
{
    std::string out;
    for (char ch : s)
        if (ch != ' ' && ch != '-' && ch != '_') out += char(std::tolower(static_cast<unsigned char>(ch)));
    return out;
}

void rescan(State& s)
{
    s.faces.clear();
    for (FcSetName which : {FcSetSystem, FcSetApplication}) {
        FcFontSet* set = FcConfigGetFonts(s.config, which);
        for (int i = 0; set && i < set->nfont; ++i) {
            FcPattern* p = set->fonts[i];
            FontSystem::Face face;
            FcChar8* value = nullptr;
            if (FcPatternGetString(p, FC_FAMILY, 0, &value) == FcResultMatch) face.family = reinterpret_cast<char*>(value);
            if (FcPatternGetString(p, FC_POSTSCRIPT_NAME, 0, &value) == FcResultMatch)
                face.postScriptName = reinterpret_cast<char*>(value);
            if (FcPatternGetString(p, FC_FULLNAME, 0, &value) == FcResultMatch) face.fullName = reinterpret_cast<char*>(value);
            if (FcPatternGetString(p, FC_FILE, 0, &value) == FcResultMatch)
                face.fileStem = fs::path(reinterpret_cast<char*>(value)).stem().string();
            int weight = FC_WEIGHT_REGULAR, slant = FC_SLANT_ROMAN;
            FcPatternGetInteger(p, FC_WEIGHT, 0, &weight);
            FcPatternGetInteger(p, FC_SLANT, 0, &slant);
            face.weight = weight >= FC_WEIGHT_BOLD ? 700 : weight >= FC_WEIGHT_MEDIUM ? 500 : 400;
            face.italic = slant != FC_SLANT_ROMAN;
            s.faces.push_back(std::move(face));
        }
    }
}

std::vector<fs::path> fontFiles(const fs::path& folder)
{
    std::error_code ec;
    std::vector<fs::path> files;
    for (auto it = fs::directory_iterator(folder, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
        std::string ext = it->path().extension().string();
        std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char ch) { return char(std::tolower(ch)); });
        if (ext == ".ttf" || ext == ".otf" || ext == ".ttc") files.push_back(it->path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

std::unique_ptr<State> build(const fs::path& folder, std::vector<fs::path> registered)
{
    auto s = std::make_unique<State>();
    s->folder = folder;
    const std::vector<fs::path> shipped = fontFiles(folder);
    if (shipped.empty()) {
        // A bundle without fonts measures with the machine's own fonts rather than with none at all,
        // which would give every line a nonsensical height.
        s->config = FcInitLoadConfigAndFonts();
    } else {
        s->config = FcConfigCreate();
        for (const fs::path& f : shipped) FcConfigAppFontAddFile(s->config, reinterpret_cast<const FcChar8*>(f.c_str()));
    }
    for (const fs::path& f : registered)
        if (FcConfigAppFontAddFile(s->config, reinterpret_cast<const FcChar8*>(f.c_str()))) s->files.push_back(f);
    // Made current before the font map exists: pango's font map otherwise has fontconfig load the
    // machine's own configuration (every configuration file and font cache) on a thread of its own and
    // waits for it, though these fonts are all it ever uses.
    FcConfigSetCurrent(s->config);
    s->fontMap = pango_cairo_font_map_new_for_font_type(CAIRO_FONT_TYPE_FT);
    pango_fc_font_map_set_config(PANGO_FC_FONT_MAP(s->fontMap), s->config);
    // The font map's own contexts (pango measures a font's average widths in one) at the resolution of
    // ours: a face asked at another resolution is a new font pattern to pango, matched and sorted again
    // on two threads of its own.
    pango_cairo_font_map_set_resolution(PANGO_CAIRO_FONT_MAP(s->fontMap), 72);
    s->context = pango_font_map_create_context(s->fontMap);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    pango_cairo_context_set_font_options(s->context, options);
    cairo_font_options_destroy(options);
    pango_cairo_context_set_resolution(s->context, 72);
    pango_context_set_round_glyph_positions(s->context, FALSE);
    pango_context_set_language(s->context, pango_language_from_string("en"));
    rescan(*s);
    return s;
}

// The fonts of the bundle folder in use. Fonts are read when first needed and again whenever the
// bundle folder has changed since, so that they never outlive the folder they came from. Earlier
// sets stay alive: faces and layouts made from them may still be in use.
State& state()
{
    static std::unique_ptr<State> current;
    static std::vector<std::unique_ptr<State>> retired;
    const fs::path folder = Environment::bundleFolder() / "fonts";
    if (!current || current->folder != folder) {
        std::vector<fs::path> registered = current ? current->files : std::vector<fs::path>{};
        if (current) retired.push_back(std::move(current));
        current = build(folder, std::move(registered));
    }
    return *current;
}

}  // namespace

namespace FontSystem {

PangoContext* context() { return state().context; }

bool registerFile(const fs::path& file)
{
    State& s = state();
    if (!FcConfigAppFontAddFile(s.config, reinterpret_cast<const FcChar8*>(file.c_str()))) return false;
    s.files.push_back(file);
    pango_fc_font_map_config_changed(PANGO_FC_FONT_MAP(s.fontMap));
    rescan(s);
    return true;
}

const std::vector<Face>& faces() { return state().faces; }

const Face* faceNamed(const std::string& name)
{
    const std::string key = folded(name);
    if (key.empty()) return nullptr;
    static const std::pair<const char*, bool> classic[] = {
        {"helvetica", false}, {"helveticabold", true}, {"helveticaneue", false}, {"helveticaneuebold", true},
    };
    for (const auto& [alias, bold] : classic)
        if (key == alias) return &systemFace(bold);
    const std::vector<Face>& all = faces();
    for (const Face& f : all)
        if (folded(f.postScriptName) == key || folded(f.fullName) == key || folded(f.fileStem) == key) return &f;
    // A family name picks the family's regular face.
    const Face* best = nullptr;
    for (const Face& f : all)
        if (folded(f.family) == key && (!best || (f.weight == 400 && !f.italic))) best = &f;
    return best;
}

const Face& systemFace(bool bold)
{
    const std::vector<Face>& all = faces();
    for (const Face& f : all)
        if (f.family == kSystemFamily && !f.italic && (bold ? f.weight >= 700 : f.weight == 400)) return f;
    // Without the shipped fonts fontconfig falls back to whatever it has; keep the family name so
    // that the failure shows in measurements rather than as a crash.
    static const Face fallback[2] = {{kSystemFamily, "DejaVuSans", "DejaVu Sans", "DejaVuSans", 400, false},
                                     {kSystemFamily, "DejaVuSans-Bold", "DejaVu Sans Bold", "DejaVuSans-Bold", 700, false}};
    return fallback[bold ? 1 : 0];
}

}  // namespace FontSystem
