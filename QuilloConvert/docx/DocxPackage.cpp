/*
 * Wraps a finished body and its pictures into the zip package that makes a .docx. Both routes end
 * in streamPackage(): package() works from memory and returns bytes, while SpooledBody collects
 * text and pictures in spool files and streams them into the target file. Every part is described
 * by its size, its CRC and a function that delivers its bytes, so large parts need not be held in
 * memory. Picture numbers tie the route together: the position place() returns is the n of the
 * relationship id and of the media file name.
 */
#include "QuilloConvert/docx/DocxPackage.h"

#include "platform/foundation/ReplacingWriter.h"
#include "platform/foundation/SpoolFile.h"
#include "platform/foundation/Zip.h"

#include <cerrno>
#include <functional>
#include <system_error>

namespace quillo::convert::DocxWriter {

namespace {

constexpr std::string_view kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
// Serves both as the namespace of the relationship parts and as the start of the core-properties
// type, so it has no slash at the end.
constexpr std::string_view kRelationshipsNS = "http://schemas.openxmlformats.org/package/2006/relationships";
// Ends in a slash because relationship() appends the type word directly.
constexpr std::string_view kDocumentRelationshipType = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
constexpr std::string_view kMainNS = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";

// The views may point at temporary strings in the caller's list. They last until the call's full
// expression ends, and the text is copied before then.
std::string part(std::initializer_list<std::string_view> pieces)
{
    std::string out(kDeclaration);
    for (const auto piece : pieces)
        out += piece;
    return out;
}

// The pieces go in without XML escaping. The callers pass fixed words and numbered names, and
// anything freer would have to be escaped first.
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

// A view, not a copy: the text must outlive each use of the bytes.
std::span<const std::uint8_t> bytesOf(const std::string& text)
{
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

}  // namespace

// The overrides name the same paths that streamPackage() adds, so a part added or renamed there
// needs its entry changed here. The png default covers all pictures by extension and is left out
// when there are none.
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

// Targets are relative to the package root here. The core-properties entry is put together by hand
// because its type lies under the package namespace, not under the prefix relationship() uses.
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

// Targets are relative to the word folder, so "media/image1.png" means "word/media/image1.png".
// Two pictures give rIdImg1 and rIdImg2, the ids under which the body refers to them; numbering
// from 0 would break every reference.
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

// Sizes are in half-points, so 22 means 11-point text. The w:cs font applies to complex scripts
// such as Arabic, and w:szCs is their size.
const std::string& stylesXML()
{
    static const std::string text = part({"<w:styles xmlns:w=\"", kMainNS, "\"><w:docDefaults><w:rPrDefault><w:rPr>"
                                          "<w:rFonts w:ascii=\"Helvetica\" w:hAnsi=\"Helvetica\" w:cs=\"Geeza Pro\"/>"
                                          "<w:sz w:val=\"22\"/><w:szCs w:val=\"22\"/>"
                                          "</w:rPr></w:rPrDefault></w:docDefaults></w:styles>"});
    return text;
}

// Compatibility mode 15 makes Word lay the document out with its current rules; without the
// setting Word opens it in compatibility mode.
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

// Holds no creation or modification time, so the text can be built once and shared by all
// packages.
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

namespace {

// A part of the body as the archive streams it.
struct BodyPart {
    // Size and CRC are handed over with the entry, apart from the bytes, so they must match
    // exactly what `bytes` delivers later.
    std::uint64_t size = 0;
    std::uint32_t crc = 0;
    std::function<void(const foundation::zip::Sink&)> bytes;
};

// The function keeps the span, not the bytes, so their owner must live until the archive has been
// written.
BodyPart heldPart(std::span<const std::uint8_t> bytes)
{
    return {bytes.size(), foundation::zip::crc32(bytes), [bytes](const foundation::zip::Sink& out) { out(bytes); }};
}

// The package of a body, handed to `out` front to back: the shared parts,
// the body's text and its pictures, in the order the header gives.
void streamPackage(const BodyPart& document, std::span<const BodyPart> pictures, const foundation::zip::Sink& out)
{
    // Kept in named strings because heldPart() refers to their bytes until archive() returns. The
    // other shared texts are statics and need no such care.
    const std::string contentTypes = contentTypesXML(!pictures.empty());
    const std::string relationships = documentRelationships(pictures.size());
    // add() takes paths as views, so all names are finished before the first is added. Growing the
    // vector later would move short strings and leave views to them dangling.
    std::vector<std::string> pictureNames;
    pictureNames.reserve(pictures.size());
    for (std::size_t k = 1; k <= pictures.size(); ++k)
        pictureNames.push_back("word/media/image" + std::to_string(k) + ".png");

    std::vector<foundation::zip::StreamedEntry> entries;
    // Seven shared parts and the document make the 8.
    entries.reserve(8 + pictures.size());
    auto add = [&](std::string_view path, const BodyPart& part) {
        entries.push_back({path, part.size, part.crc, part.bytes});
    };
    add("[Content_Types].xml", heldPart(bytesOf(contentTypes)));
    add("_rels/.rels", heldPart(bytesOf(packageRelationshipsXML())));
    add("word/_rels/document.xml.rels", heldPart(bytesOf(relationships)));
    add("word/styles.xml", heldPart(bytesOf(stylesXML())));
    add("word/settings.xml", heldPart(bytesOf(settingsXML())));
    add("docProps/core.xml", heldPart(bytesOf(corePropertiesXML())));
    add("docProps/app.xml", heldPart(bytesOf(appPropertiesXML())));
    add("word/document.xml", document);
    // Picture i is stored under number i + 1, the same count documentRelationships() uses, so the
    // order of `pictures` must be the order of placing.
    for (std::size_t i = 0; i < pictures.size(); ++i)
        add(pictureNames[i], pictures[i]);
    foundation::zip::archive(entries, out);
}

}  // namespace

std::vector<std::uint8_t> package(std::string_view documentXML, std::span<const ImageRegions::Extracted> media)
{
    const BodyPart document = heldPart({reinterpret_cast<const std::uint8_t*>(documentXML.data()), documentXML.size()});
    std::vector<BodyPart> pictures;
    pictures.reserve(media.size());
    // An estimate for a single allocation: 16 KiB for the shared parts and 128 bytes of overhead
    // per picture. A text of 100,000 bytes with two pictures of 50,000 gives 216,640. If it falls
    // short, the vector simply grows.
    std::size_t total = 16 * 1024 + documentXML.size();
    for (const ImageRegions::Extracted& picture : media) {
        pictures.push_back(heldPart(picture.data));
        total += 128 + picture.data.size();
    }
    std::vector<std::uint8_t> out;
    streamPackage(document, pictures, [&](std::span<const std::uint8_t> bytes) {
        if (out.empty())
            out.reserve(total);  // the entries fit once the first bytes come
        out.insert(out.end(), bytes.begin(), bytes.end());
    });
    return out;
}

// What has been collected so far: the text and the pictures in a spool file each, with the figures
// the archive needs so that nothing has to be read again to compute them.
struct SpooledBody::State {
    // The final .docx path, which is also the path named in errors from the spool files.
    std::filesystem::path location;
    std::unique_ptr<foundation::files::SpoolFile> text;
    std::unique_ptr<foundation::files::SpoolFile> pictures;
    // Running checksum of all text written so far, carried from one write() to the next.
    std::uint32_t textCrc = 0;
    struct Placed {
        // Offset of the picture in the shared picture spool, where the pictures lie one after
        // another.
        std::uint64_t at = 0;
        std::uint64_t size = 0;
        std::uint32_t crc = 0;
    };
    std::vector<Placed> placed;

    // An error of 0 would read as success, so it is reported as a general input/output error
    // instead.
    [[noreturn]] void fail(foundation::files::FileOperation operation, int error) const
    {
        throw foundation::files::FileError(operation, std::error_code(error ? error : EIO, std::system_category()),
                                           location);
    }

    BodyPart part(const foundation::files::SpoolFile& spool, const Placed& placed) const
    {
        // `placed` is captured by value because the caller may pass a temporary, as writePackage()
        // does for the text. The spool and this State are captured by reference and must outlive
        // the streaming.
        return {placed.size, placed.crc, [this, &spool, placed](const foundation::zip::Sink& out) {
                    // Cleared so that a failure that sets no errno is not blamed on an older
                    // error; fail() then falls back to EIO.
                    errno = 0;
                    if (!spool.copy(placed.at, placed.size, out))
                        fail(foundation::files::FileOperation::read, errno);
                }};
    }
};

std::unique_ptr<SpooledBody> SpooledBody::beside(const std::filesystem::path& location)
{
    // A bare file name such as "out.docx" has no parent path, so the current folder is used.
    const std::filesystem::path folder = location.has_parent_path() ? location.parent_path() : ".";
    auto state = std::make_unique<State>();
    state->location = location;
    state->text = foundation::files::SpoolFile::in(folder);
    state->pictures = foundation::files::SpoolFile::in(folder);
    // Null tells the caller that no spool could be made in that folder. It is a return value, not
    // an exception, unlike the failures of later writes.
    if (!state->text || !state->pictures)
        return nullptr;
    return std::unique_ptr<SpooledBody>(new SpooledBody(std::move(state)));
}

SpooledBody::SpooledBody(std::unique_ptr<State> state) : m(std::move(state)) { }
// Defined here, where State is complete, because destroying the unique_ptr needs its full
// definition.
SpooledBody::~SpooledBody() = default;

void SpooledBody::write(std::string_view xml)
{
    const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(xml.data()), xml.size());
    if (!m->text->append(bytes))
        m->fail(foundation::files::FileOperation::write, errno);
    // Continues from the previous value, so after several writes the result equals the CRC of the
    // whole text in one piece. It has to follow the order of the appends.
    m->textCrc = foundation::zip::crc32(bytes, m->textCrc);
}

std::int64_t SpooledBody::place(const ImageRegions::Extracted& picture)
{
    const auto at = m->pictures->append(picture.data);
    if (!at)
        m->fail(foundation::files::FileOperation::write, errno);
    // Recorded after the append has succeeded, so a picture that failed to be written takes no
    // number.
    m->placed.push_back({*at, picture.data.size(), foundation::zip::crc32(picture.data)});
    // The size after adding is the 1-based position: the first picture gets 1 and becomes rIdImg1.
    return static_cast<std::int64_t>(m->placed.size());
}

// Call it once the body is complete, since sizes and checksums are taken as they stand at this
// moment.
void SpooledBody::writePackage(foundation::files::FileProtection protection) const
{
    std::vector<BodyPart> pictures;
    pictures.reserve(m->placed.size());
    for (const State::Placed& placed : m->placed)
        pictures.push_back(m->part(*m->pictures, placed));
    foundation::files::ReplacingWriter writer(m->location, protection);
    // The text is a single piece from offset 0 to the end of its spool. A failed read throws out
    // of the streaming from here.
    streamPackage(m->part(*m->text, {0, m->text->size(), m->textCrc}), pictures,
                  [&](std::span<const std::uint8_t> bytes) {
                      writer.write({reinterpret_cast<const char*>(bytes.data()), bytes.size()});
                  });
    // Comes last, so that an exception while streaming leaves the writer uncommitted.
    writer.commit();
}

}  // namespace quillo::convert::DocxWriter
