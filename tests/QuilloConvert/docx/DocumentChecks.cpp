/*
 * Parses the text of a WordprocessingML document with libxml2 and walks its elements depth first,
 * collecting one message for each breach of structure. The walk names elements by namespace, not
 * by the prefix the document happens to use, and looks each parent up in a table of child
 * sequences. Drawing ids and the ends of table cells have checks of their own. The ids seen and
 * the messages live in one Walk, so a fresh Walk is needed for each document. A fault does not
 * stop the walk, and one call can report many.
 */
#include "tests/QuilloConvert/docx/DocumentChecks.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <charconv>
#include <map>
#include <memory>
#include <set>

namespace quillo::test::docx {

namespace {

// Each parent's children in schema order: the names of one entry are one
// place in the sequence (a choice, or an element that may repeat), and a
// child may follow only children of the same or an earlier place.
using Sequence = std::vector<std::vector<std::string>>;

// Keys and children use the prefixes of prefixes(), which is what qualifiedName() yields; a name
// spelled with another prefix here would match nothing. The table constrains order and membership
// but not presence, so leaving out a child that a schema requires is no fault.
const std::map<std::string, Sequence>& sequences()
{
    // Built on the first call and kept for the life of the program, so the iterators that visit()
    // holds into it stay valid through the recursion.
    static const std::map<std::string, Sequence> table = {
        {"w:document", {{"w:background"}, {"w:body"}}},
        {"w:body", {{"w:p", "w:tbl", "w:sdt", "w:bookmarkStart", "w:bookmarkEnd"}, {"w:sectPr"}}},
        {"w:txbxContent", {{"w:p", "w:tbl", "w:sdt", "w:bookmarkStart", "w:bookmarkEnd"}}},
        {"w:p",
         {{"w:pPr"},
          {"w:r", "w:hyperlink", "w:bookmarkStart", "w:bookmarkEnd", "w:proofErr", "w:fldSimple", "w:ins", "w:del",
           "w:smartTag", "w:sdt"}}},
        {"w:pPr",
         {{"w:pStyle"}, {"w:keepNext"}, {"w:keepLines"}, {"w:pageBreakBefore"}, {"w:framePr"}, {"w:widowControl"},
          {"w:numPr"}, {"w:suppressLineNumbers"}, {"w:pBdr"}, {"w:shd"}, {"w:tabs"}, {"w:suppressAutoHyphens"},
          {"w:kinsoku"}, {"w:wordWrap"}, {"w:overflowPunct"}, {"w:topLinePunct"}, {"w:autoSpaceDE"},
          {"w:autoSpaceDN"}, {"w:bidi"}, {"w:adjustRightInd"}, {"w:snapToGrid"}, {"w:spacing"}, {"w:ind"},
          {"w:contextualSpacing"}, {"w:mirrorIndents"}, {"w:suppressOverlap"}, {"w:jc"}, {"w:textDirection"},
          {"w:textAlignment"}, {"w:textboxTightWrap"}, {"w:outlineLvl"}, {"w:divId"}, {"w:cnfStyle"}, {"w:rPr"},
          {"w:sectPr"}, {"w:pPrChange"}}},
        {"w:pBdr", {{"w:top"}, {"w:left"}, {"w:bottom"}, {"w:right"}, {"w:between"}, {"w:bar"}}},
        {"w:tabs", {{"w:tab"}}},
        {"w:r",
         {{"w:rPr"},
          {"w:t", "w:tab", "w:br", "w:cr", "w:drawing", "mc:AlternateContent", "w:sym", "w:fldChar", "w:instrText",
           "w:lastRenderedPageBreak", "w:noBreakHyphen", "w:softHyphen", "w:pict"}}},
        {"w:rPr",
         {{"w:rStyle"}, {"w:rFonts"}, {"w:b"}, {"w:bCs"}, {"w:i"}, {"w:iCs"}, {"w:caps"}, {"w:smallCaps"},
          {"w:strike"}, {"w:dstrike"}, {"w:outline"}, {"w:shadow"}, {"w:emboss"}, {"w:imprint"}, {"w:noProof"},
          {"w:snapToGrid"}, {"w:vanish"}, {"w:webHidden"}, {"w:color"}, {"w:spacing"}, {"w:w"}, {"w:kern"},
          {"w:position"}, {"w:sz"}, {"w:szCs"}, {"w:highlight"}, {"w:u"}, {"w:effect"}, {"w:bdr"}, {"w:shd"},
          {"w:fitText"}, {"w:vertAlign"}, {"w:rtl"}, {"w:cs"}, {"w:em"}, {"w:lang"}, {"w:eastAsianLayout"},
          {"w:specVanish"}, {"w:oMath"}}},
        {"w:tbl", {{"w:tblPr"}, {"w:tblGrid"}, {"w:tr", "w:sdt", "w:bookmarkStart", "w:bookmarkEnd"}}},
        {"w:tblPr",
         {{"w:tblStyle"}, {"w:tblpPr"}, {"w:tblOverlap"}, {"w:bidiVisual"}, {"w:tblStyleRowBandSize"},
          {"w:tblStyleColBandSize"}, {"w:tblW"}, {"w:jc"}, {"w:tblCellSpacing"}, {"w:tblInd"}, {"w:tblBorders"},
          {"w:shd"}, {"w:tblLayout"}, {"w:tblCellMar"}, {"w:tblLook"}, {"w:tblCaption"}, {"w:tblDescription"}}},
        {"w:tblBorders",
         {{"w:top"}, {"w:left", "w:start"}, {"w:bottom"}, {"w:right", "w:end"}, {"w:insideH"}, {"w:insideV"}}},
        {"w:tblCellMar", {{"w:top"}, {"w:left", "w:start"}, {"w:bottom"}, {"w:right", "w:end"}}},
        {"w:tblGrid", {{"w:gridCol"}}},
        {"w:tr", {{"w:tblPrEx"}, {"w:trPr"}, {"w:tc", "w:sdt", "w:bookmarkStart", "w:bookmarkEnd"}}},
        {"w:tc", {{"w:tcPr"}, {"w:p", "w:tbl", "w:sdt", "w:bookmarkStart", "w:bookmarkEnd"}}},
        {"w:tcPr",
         {{"w:cnfStyle"}, {"w:tcW"}, {"w:gridSpan"}, {"w:hMerge"}, {"w:vMerge"}, {"w:tcBorders"}, {"w:shd"},
          {"w:noWrap"}, {"w:tcMar"}, {"w:textDirection"}, {"w:tcFitText"}, {"w:vAlign"}, {"w:hideMark"}}},
        {"w:tcBorders",
         {{"w:top"}, {"w:left", "w:start"}, {"w:bottom"}, {"w:right", "w:end"}, {"w:insideH"}, {"w:insideV"},
          {"w:tl2br"}, {"w:tr2bl"}}},
        {"w:tcMar", {{"w:top"}, {"w:left", "w:start"}, {"w:bottom"}, {"w:right", "w:end"}}},
        {"w:sectPr",
         {{"w:headerReference", "w:footerReference"}, {"w:footnotePr"}, {"w:endnotePr"}, {"w:type"}, {"w:pgSz"},
          {"w:pgMar"}, {"w:paperSrc"}, {"w:pgBorders"}, {"w:lnNumType"}, {"w:pgNumType"}, {"w:cols"},
          {"w:formProt"}, {"w:vAlign"}, {"w:noEndnote"}, {"w:titlePg"}, {"w:textDirection"}, {"w:bidi"},
          {"w:rtlGutter"}, {"w:docGrid"}, {"w:printerSettings"}, {"w:sectPrChange"}}},
        {"w:drawing", {{"wp:anchor", "wp:inline"}}},
        {"mc:AlternateContent", {{"mc:Choice"}, {"mc:Fallback"}}},
        {"wp:anchor",
         {{"wp:simplePos"}, {"wp:positionH"}, {"wp:positionV"}, {"wp:extent"}, {"wp:effectExtent"},
          {"wp:wrapNone", "wp:wrapSquare", "wp:wrapTight", "wp:wrapThrough", "wp:wrapTopAndBottom"}, {"wp:docPr"},
          {"wp:cNvGraphicFramePr"}, {"a:graphic"}}},
        {"wp:positionH", {{"wp:align", "wp:posOffset"}}},
        {"wp:positionV", {{"wp:align", "wp:posOffset"}}},
        {"a:graphic", {{"a:graphicData"}}},
        {"wps:wsp",
         {{"wps:cNvPr"}, {"wps:cNvSpPr", "wps:cNvCnPr"}, {"wps:spPr"}, {"wps:style"}, {"wps:extLst"},
          {"wps:txbx", "wps:linkedTxbx"}, {"wps:bodyPr"}}},
        {"wps:txbx", {{"w:txbxContent"}}},
        {"wps:spPr",
         {{"a:xfrm"}, {"a:custGeom", "a:prstGeom"},
          {"a:noFill", "a:solidFill", "a:gradFill", "a:blipFill", "a:pattFill", "a:grpFill"}, {"a:ln"},
          {"a:effectLst", "a:effectDag"}, {"a:scene3d"}, {"a:sp3d"}, {"a:extLst"}}},
        {"pic:spPr",
         {{"a:xfrm"}, {"a:custGeom", "a:prstGeom"},
          {"a:noFill", "a:solidFill", "a:gradFill", "a:blipFill", "a:pattFill", "a:grpFill"}, {"a:ln"},
          {"a:effectLst", "a:effectDag"}, {"a:scene3d"}, {"a:sp3d"}, {"a:extLst"}}},
        {"wps:bodyPr", {{"a:prstTxWarp"}, {"a:noAutofit", "a:normAutofit", "a:spAutoFit"}, {"a:scene3d"},
                        {"a:sp3d"}, {"a:flatTx"}, {"a:extLst"}}},
        {"a:xfrm", {{"a:off"}, {"a:ext"}}},
        {"a:prstGeom", {{"a:avLst"}}},
        {"a:avLst", {{"a:gd"}}},
        {"a:ln",
         {{"a:noFill", "a:solidFill", "a:gradFill", "a:pattFill"}, {"a:prstDash", "a:custDash"},
          {"a:round", "a:bevel", "a:miter"}, {"a:headEnd"}, {"a:tailEnd"}, {"a:extLst"}}},
        {"pic:pic", {{"pic:nvPicPr"}, {"pic:blipFill"}, {"pic:spPr"}}},
        {"pic:nvPicPr", {{"pic:cNvPr"}, {"pic:cNvPicPr"}}},
        {"pic:blipFill", {{"a:blip"}, {"a:srcRect"}, {"a:tile", "a:stretch"}}},
        {"a:stretch", {{"a:fillRect"}}},
    };
    return table;
}

// The prefixes the table uses, by namespace.
const std::map<std::string, std::string>& prefixes()
{
    // A namespace needs an entry here before its elements can appear in sequences(), as both
    // tables are matched through the same short prefixes.
    static const std::map<std::string, std::string> table = {
        {"http://schemas.openxmlformats.org/wordprocessingml/2006/main", "w"},
        {"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing", "wp"},
        {"http://schemas.openxmlformats.org/drawingml/2006/main", "a"},
        {"http://schemas.openxmlformats.org/drawingml/2006/picture", "pic"},
        {"http://schemas.microsoft.com/office/word/2010/wordprocessingShape", "wps"},
        {"http://schemas.openxmlformats.org/markup-compatibility/2006", "mc"},
    };
    return table;
}

// The element's name in the form of the tables. Lookup goes by namespace URI, so a document that
// binds the main namespace to "x" still gives "w:p" for its "x:p". An element of no namespace
// gives its bare local name. One of an unlisted namespace gives the whole URI, a colon and the
// local name, which matches no table entry and so shows up in messages in full.
std::string qualifiedName(const xmlNode* node)
{
    const std::string local = reinterpret_cast<const char*>(node->name);
    if (!node->ns || !node->ns->href)
        return local;
    const auto prefix = prefixes().find(reinterpret_cast<const char*>(node->ns->href));
    return (prefix == prefixes().end() ? std::string(reinterpret_cast<const char*>(node->ns->href)) : prefix->second) +
           ":" + local;
}

// The element children in document order. Text, comments and processing instructions are dropped,
// so whitespace between elements cannot upset the sequence checks.
std::vector<const xmlNode*> childElements(const xmlNode* node)
{
    std::vector<const xmlNode*> out;
    for (const xmlNode* child = node->children; child; child = child->next)
        if (child->type == XML_ELEMENT_NODE)
            out.push_back(child);
    return out;
}

// State of one pass over a document. Faults come in the order of the walk: those a parent finds
// among its children stand before those found deeper inside the children.
struct Walk {
    std::vector<std::string> faults;
    std::map<std::string, std::set<std::string>> ids;  // element name → ids seen

    void fault(const xmlNode* node, const std::string& text)
    {
        faults.push_back("line " + std::to_string(xmlGetLineNo(node)) + ": " + text);
    }

    // Checks the id of one drawing element and remembers it under the element's name. The sets are
    // separate per name, so a wp:docPr and a pic:cNvPr may both have id 7, while a second wp:docPr
    // with 7 is a fault. Uniqueness holds across the whole document, not per paragraph.
    void checkId(const xmlNode* node, const std::string& name)
    {
        // xmlGetProp returns a copy that the caller must free, or null when there is no such
        // attribute. The text is moved into a string first and the copy released straight after,
        // before any branch can report.
        xmlChar* raw = xmlGetProp(node, reinterpret_cast<const xmlChar*>("id"));
        const std::string id = raw ? reinterpret_cast<const char*>(raw) : "";
        xmlFree(raw);
        long long value = 0;
        // from_chars takes no leading blank or plus sign and stops at the first character that is
        // not a digit, hence the test of the end pointer: "12a" parses as 12 but ends one
        // character short. A missing id becomes the empty string and fails as well, and so does a
        // number too large for long long.
        const auto [end, error] = std::from_chars(id.data(), id.data() + id.size(), value);
        if (error != std::errc{} || end != id.data() + id.size() || value <= 0)
            fault(node, name + " id \"" + id + "\" is not a positive integer");
        else if (!ids[name].insert(id).second)
            fault(node, name + " id " + id + " is used again");
    }

    // Checks the element itself first, then descends. The recursion does not depend on the table
    // or on the outcome of the checks: a:graphicData has no entry, yet a wps:wsp inside it is
    // still reached and checked.
    void visit(const xmlNode* node)
    {
        const std::string name = qualifiedName(node);
        const auto children = childElements(node);
        if (name == "wp:docPr" || name == "pic:cNvPr")
            checkId(node, name);
        // A parent without an entry accepts any children in any order. For the others, reached is
        // the highest place taken so far and previous the child that took it.
        if (const auto sequence = sequences().find(name); sequence != sequences().end()) {
            std::size_t reached = 0;
            std::string previous;
            for (const xmlNode* child : children) {
                const std::string childName = qualifiedName(child);
                std::size_t place = 0;
                // Finds the place of the child by linear search, stopping at the first entry that
                // names it. Running off the end, with place equal to the size, means the parent
                // does not list the child.
                while (place < sequence->second.size() &&
                       std::find(sequence->second[place].begin(), sequence->second[place].end(), childName) ==
                           sequence->second[place].end())
                    ++place;
                // Neither kind of fault moves reached, so one misplaced or unknown child does not
                // make its correct followers look wrong. In w:pPr, w:jc has place 26 and w:spacing
                // 21, counted from 0: the order jc, spacing gives one fault at spacing, and a
                // w:rPr after them still passes.
                if (place == sequence->second.size())
                    fault(child, name + " does not hold " + childName);
                else if (place < reached)
                    fault(child, name + ": " + childName + " after " + previous);
                else {
                    // An equal place gets here too, which lets runs and hyperlinks mix freely in a
                    // paragraph and lets an element follow another of its own name.
                    reached = place;
                    previous = childName;
                }
            }
        }
        if (name == "w:tc") {
            // Stays null for a cell that is empty or holds just w:tcPr. Both that case and a cell
            // whose last block is something else, such as a nested table, give the same message.
            // The loop needs no break, as the last assignment is the one that counts.
            const xmlNode* lastBlock = nullptr;
            for (const xmlNode* child : children)
                if (qualifiedName(child) != "w:tcPr")
                    lastBlock = child;
            if (!lastBlock || qualifiedName(lastBlock) != "w:p")
                fault(node, "w:tc does not end with a paragraph");
        }
        for (const xmlNode* child : children)
            visit(child);
    }
};

}  // namespace

std::vector<std::string> documentFaults(std::string_view documentXML)
{
    // The deleter frees the tree on each way out. "document.xml" is a label for the parser, not a
    // file to open. The options forbid network access, keep the parser from printing its own
    // errors and lift its built-in size limits, so malformed input shows up here as a null
    // document.
    const std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)> document(
        xmlReadMemory(documentXML.data(), static_cast<int>(documentXML.size()), "document.xml", nullptr,
                      XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_HUGE),
        &xmlFreeDoc);
    if (!document)
        return {"not well-formed XML"};
    // A document that parsed has a root element, which visit() relies on, since it does not test
    // for null. The root may be any element; one that the table does not list is not itself a
    // fault.
    Walk walk;
    walk.visit(xmlDocGetRootElement(document.get()));
    return walk.faults;
}

// The body goes in as it stands, without escaping, so it must be block-level XML. It may use the
// prefixes declared here; others, such as those of DrawingML shapes and pictures, it must declare
// itself.
std::string documentAround(std::string_view body)
{
    std::string out =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
        "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" "
        "xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\" "
        "xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\" "
        "xmlns:wps=\"http://schemas.microsoft.com/office/word/2010/wordprocessingShape\" mc:Ignorable=\"wps\"><w:body>";
    out += body;
    // The section properties come last because w:body allows no block after them, so the body
    // passed in must not bring its own at the end. Page sizes are in twentieths of a point: 11900
    // by 16840 is 595 by 842 points.
    out += "<w:sectPr><w:pgSz w:w=\"11900\" w:h=\"16840\"/></w:sectPr></w:body></w:document>";
    return out;
}

}  // namespace quillo::test::docx
