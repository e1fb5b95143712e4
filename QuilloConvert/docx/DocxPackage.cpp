#include "QuilloConvert/docx/DocxPackage.h"

#include "platform/foundation/Zip.h"

namespace quillo::convert::DocxWriter {

namespace {

constexpr std::string_view kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
constexpr std::string_view kRelationshipsNS = "http://schemas.openxmlformats.org/package/2006/relationships";
constexpr std::string_view kDocumentRelationshipType = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
constexpr std::string_view kMainNS = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";

std::string part(std::initializer_list<std::string_view> pieces)
{
    std::string out(kDeclaration);
    for (const auto piece : pieces)
        out += piece;
    return out;
}

std::string relationship(std::string_view id, std::string_view typeWord, std::string_view target)
{
    std::string out = "<Relationship Id=\"";
    out += id;
    out += "\" Type=\"";
    out += kDocumentRelationshipType;
    out += typeWord;
    out += "\" Target=\"";
    out += target;
    out += "\"/>";
    return out;
}

std::span<const std::uint8_t> bytesOf(const std::string& text)
{
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

}  // namespace

std::string contentTypesXML(bool hasPictures)
{
    return part({"<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                 "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
                 "<Default Extension=\"xml\" ContentType=\"application/xml\"/>",
                 hasPictures ? "<Default Extension=\"png\" ContentType=\"image/png\"/>" : "",
                 "<Override PartName=\"/word/document.xml\" "
                 "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>"
                 "<Override PartName=\"/word/styles.xml\" "
                 "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml\"/>"
                 "<Override PartName=\"/word/settings.xml\" "
                 "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.settings+xml\"/>"
                 "<Override PartName=\"/docProps/core.xml\" "
                 "ContentType=\"application/vnd.openxmlformats-package.core-properties+xml\"/>"
                 "<Override PartName=\"/docProps/app.xml\" "
                 "ContentType=\"application/vnd.openxmlformats-officedocument.extended-properties+xml\"/>"
                 "</Types>"});
}

const std::string& packageRelationshipsXML()
{
    static const std::string text = [] {
        std::string core = "<Relationship Id=\"rId2\" Type=\"";
        core += kRelationshipsNS;
        core += "/metadata/core-properties\" Target=\"docProps/core.xml\"/>";
        return part({"<Relationships xmlns=\"", kRelationshipsNS, "\">",
                     relationship("rId1", "officeDocument", "word/document.xml"), core,
                     relationship("rId3", "extended-properties", "docProps/app.xml"), "</Relationships>"});
    }();
    return text;
}

std::string documentRelationships(std::size_t imageCount)
{
    std::string out = part({"<Relationships xmlns=\"", kRelationshipsNS, "\">", relationship("rId1", "styles", "styles.xml"),
                            relationship("rId2", "settings", "settings.xml")});
    for (std::size_t k = 1; k <= imageCount; ++k) {
        const std::string n = std::to_string(k);
        out += relationship("rIdImg" + n, "image", "media/image" + n + ".png");
    }
    out += "</Relationships>";
    return out;
}

const std::string& stylesXML()
{
    static const std::string text = part({"<w:styles xmlns:w=\"", kMainNS, "\"><w:docDefaults><w:rPrDefault><w:rPr>"
                                          "<w:rFonts w:ascii=\"Helvetica\" w:hAnsi=\"Helvetica\" w:cs=\"Geeza Pro\"/>"
                                          "<w:sz w:val=\"22\"/><w:szCs w:val=\"22\"/>"
                                          "</w:rPr></w:rPrDefault></w:docDefaults></w:styles>"});
    return text;
}

const std::string& settingsXML()
{
    static const std::string text
        = part({"<w:settings xmlns:w=\"", kMainNS,
                "\" xmlns:m=\"http://schemas.openxmlformats.org/officeDocument/2006/math\""
                " xmlns:sl=\"http://schemas.openxmlformats.org/schemaLibrary/2006/main\">"
                "<w:zoom w:percent=\"100\"/><w:compat><w:compatSetting w:name=\"compatibilityMode\""
                " w:uri=\"http://schemas.microsoft.com/office/word\" w:val=\"15\"/></w:compat></w:settings>"});
    return text;
}

const std::string& corePropertiesXML()
{
    static const std::string text
        = part({"<cp:coreProperties"
                " xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/core-properties\""
                " xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmlns:dcterms=\"http://purl.org/dc/terms/\""
                " xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">"
                "<dc:creator>Quillo</dc:creator><cp:lastModifiedBy>Quillo</cp:lastModifiedBy></cp:coreProperties>"});
    return text;
}

const std::string& appPropertiesXML()
{
    static const std::string text
        = part({"<Properties xmlns=\"http://schemas.openxmlformats.org/officeDocument/2006/extended-properties\""
                " xmlns:vt=\"http://schemas.openxmlformats.org/officeDocument/2006/docPropsVTypes\">"
                "<Application>Quillo</Application><AppVersion>16.0000</AppVersion></Properties>"});
    return text;
}

std::vector<std::uint8_t> package(std::string_view documentXML, std::span<const ImageRegions::Extracted> media)
{
    const std::string contentTypes = contentTypesXML(!media.empty());
    const std::string relationships = documentRelationships(media.size());
    std::vector<std::string> mediaNames;
    mediaNames.reserve(media.size());
    for (std::size_t k = 1; k <= media.size(); ++k)
        mediaNames.push_back("word/media/image" + std::to_string(k) + ".png");

    std::vector<foundation::zip::EntryView> entries;
    entries.reserve(8 + media.size());
    entries.push_back({"[Content_Types].xml", bytesOf(contentTypes)});
    entries.push_back({"_rels/.rels", bytesOf(packageRelationshipsXML())});
    entries.push_back({"word/_rels/document.xml.rels", bytesOf(relationships)});
    entries.push_back({"word/styles.xml", bytesOf(stylesXML())});
    entries.push_back({"word/settings.xml", bytesOf(settingsXML())});
    entries.push_back({"docProps/core.xml", bytesOf(corePropertiesXML())});
    entries.push_back({"docProps/app.xml", bytesOf(appPropertiesXML())});
    entries.push_back({"word/document.xml",
                       {reinterpret_cast<const std::uint8_t*>(documentXML.data()), documentXML.size()}});
    for (std::size_t i = 0; i < media.size(); ++i)
        entries.push_back({mediaNames[i], media[i].data});
    return foundation::zip::archive(entries);
}

}  // namespace quillo::convert::DocxWriter
