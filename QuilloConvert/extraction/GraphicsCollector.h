#pragma once

#include "QuilloConvert/extraction/ExtractedDocument.h"
#include "platform/pdf/ContentStream.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace quillo::convert {

class PDFFont;

// Walks one page's content stream (and the forms and annotation appearances
// it draws) and gathers in the page's default user space what layout
// analysis needs of the drawing: rules, filled rectangles and coloured
// panels, image rectangles, a coarse clip, and from the text operators glyph
// records, text runs and style samples. It is not a renderer: it keeps only
// the matrix, the fill colour, a bounding-box clip and a simplified path, and
// passes over every operator it has no callback for. One per page.
class GraphicsCollector final {
public:
    struct Result {
        std::vector<RuleSegment> rules;
        std::vector<Rect> images;
        std::vector<ColourSpot> colourSpots;
        std::vector<ColourPanel> panels;
        std::vector<SizeSpot> sizeSpots;
        std::vector<StyleSpot> styleSpots;
        std::vector<Rect> hiddenRects;
        // Every glyph with text is invisible text over a picture: the page is
        // a scan with its recognised text layer, which reads in the order it
        // is drawn.
        bool textIsPictureLayer = false;
        std::vector<TextRun> textRuns;
        std::vector<FillShape> fillShapes;
        std::vector<ExtractedGlyph> glyphRecords;
        std::vector<GlyphStyle> glyphStyles;  // indexed by the records
    };

    // What the collections of one document's pages share, page after page:
    // the fonts read so far and the room a page's glyph records are gathered
    // in. Used by one thread, while the document stays open.
    class Workspace {
    public:
        Workspace();
        ~Workspace();
        Workspace(const Workspace&) = delete;
        Workspace& operator=(const Workspace&) = delete;

        // Whether a page's annotation appearances are drawn after its own
        // content; a reader of the page's printed text alone turns it off.
        bool drawsAnnotations = true;

    private:
        friend class GraphicsCollector;
        // By the font dictionary and the name the font goes by; the
        // dictionary is held so that its identity stays its own.
        std::map<std::pair<std::uintptr_t, std::string>, std::pair<pdfcontent::Object, std::shared_ptr<PDFFont>>> fonts;
        std::vector<ExtractedGlyph> glyphs;
        std::vector<TextRun> textRuns;
    };

    // The page dictionary and the document catalog (for the form's default
    // fonts). The budget bounds the work of the page's scans.
    static Result collect(const pdfcontent::Object& page, const pdfcontent::Object& catalog,
                          pdfcontent::ScanBudget budget = {});
    static Result collect(const pdfcontent::Object& page, const pdfcontent::Object& catalog,
                          pdfcontent::ScanBudget budget, Workspace& workspace);

    struct FontMetricsEntry {
        double ascender;
        double descender;
        std::int64_t flags;
    };
    // Ascent, descent and flags of fonts that often come without a descriptor.
    static const std::map<std::string, FontMetricsEntry, std::less<>>& knownFontMetrics();
    // The family a font name suggests ("TimesNewRomanPS-BoldMT" gives
    // "Times New Roman"); absent when it comes out shorter than 3 characters.
    static std::optional<std::string> familyOf(std::string_view fontName);

    explicit GraphicsCollector(Workspace& workspace);
    ~GraphicsCollector();
    GraphicsCollector(const GraphicsCollector&) = delete;
    GraphicsCollector& operator=(const GraphicsCollector&) = delete;

private:
    struct Colour {
        double r = 0, g = 0, b = 0;
        double max() const { return std::max({r, g, b}); }
        double min() const { return std::min({r, g, b}); }
    };
    struct SavedState {
        AffineTransform ctm;
        Colour fill;
        std::optional<Rect> clip;
    };

public:
    struct TextState {
        double fontSize = 0;
        std::shared_ptr<PDFFont> font;
        std::string name;
        double ascender = 1.0;
        double descender = -0.3;
        std::int64_t flags = 0;
        double charSpacing = 0;
        double wordSpacing = 0;
        double horizontalScale = 1;
        double rise = 0;
        bool bold = false;
        bool italic = false;
        std::optional<std::string> family;
    };

private:
    void registerOperators();
    void scanPage(const pdfcontent::Object& page, const pdfcontent::Object& catalog);

    // Paths, painting and state.
    void addRule(const Rect& r);
    void addSegmentRules();
    void strokePath();
    void fillPath();
    void clearPath();
    void applyPendingClip();
    void saveState();
    void restoreState();
    // What drawing a form needs of its stream, read once per form on a page.
    struct FormEntry {
        bool isForm = false;
        std::optional<AffineTransform> matrix;
        pdfcontent::Object resources;
    };
    void drawXObject(const std::string& name);
    const FormEntry& formEntry(const pdfcontent::Object& xobject);
    void drawForm(const pdfcontent::Object& form, const FormEntry& entry);
    void drawAnnotations(const pdfcontent::Object& page);
    void setFillComponents(pdfcontent::Operands& operands);
    void appendPoint(double x, double y);

    // Text.
    void beginText();
    void selectFont(const std::string& name);
    void nextLine();
    void recordRun(std::int64_t byteCount);
    void showBytes(const std::string& bytes);
    void showString(const std::optional<std::string>& bytes);
    // Invisible text over a picture is the picture's text layer (a scan's
    // recognised words): it is made ordinary text, never hidden.
    void keepPictureTextLayers(std::vector<ExtractedGlyph>& glyphs);
    // The index of the glyph style the text is shown with now.
    std::uint32_t currentGlyphStyle(std::int64_t colour);
    TextState textState() const;
    void setTextState(const TextState& state);

    Workspace& m_workspace;
    Result m_out;
    std::string m_fontName;
    double m_fontAscender = 1.0;
    double m_fontDescender = -0.3;
    std::int64_t m_fontFlags = 0;
    std::int64_t m_renderMode = 0;
    int m_formDepth = 0;
    std::optional<Rect> m_clip;
    bool m_clipPending = false;
    const pdfcontent::ContentStream* m_contentStream = nullptr;
    pdfcontent::Object m_defaultFonts;
    bool m_fontBold = false;
    bool m_fontItalic = false;
    std::optional<std::string> m_fontFamily;
    AffineTransform m_ctm;
    Colour m_fill;
    std::vector<SavedState> m_stack;
    std::vector<Rect> m_pendingRects;
    std::vector<Rect> m_invisibleRects;  // invisible text, hidden unless it lies on a picture
    std::vector<std::size_t> m_invisibleGlyphs;  // of the workspace's glyphs, those hidden only for being invisible
    std::vector<Point> m_pendingPoints;
    AffineTransform m_textMatrix;
    AffineTransform m_lineMatrix;
    std::vector<TextState> m_textStack;
    double m_leading = 0;
    double m_fontSize = 0;
    double m_charSpacing = 0;
    double m_wordSpacing = 0;
    double m_horizontalScale = 1;
    double m_rise = 0;
    std::shared_ptr<PDFFont> m_currentFont;
    std::unordered_map<std::uintptr_t, std::shared_ptr<PDFFont>> m_fontCache;
    std::unordered_map<std::uintptr_t, FormEntry> m_forms;
    std::int64_t m_showCount = 0;
    std::unordered_map<std::string, int> m_debugShown;
    bool m_glyphObjectPending = false;
    bool m_textObjectOpened = false;
    pdfcontent::OperatorTable m_operators;
    pdfcontent::Scanner* m_scanner = nullptr;
};

}  // namespace quillo::convert
