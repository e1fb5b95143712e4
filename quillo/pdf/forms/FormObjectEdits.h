#pragma once

#include "quillo/pdf/objects/ObjectWriter.h"
#include "quillo/pdf/objects/PDFFormWriter.h"
#include "quillo/pdf/objects/PDFSource.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Text edits of object bodies shared by form filling and the field writer.
// Internal to the forms library.
namespace quillo::pdf::formedits {

// `dictionary` with `key` (no "/") set to `value`: the old value's text is
// replaced, or the entry added before the closing ">>" when there is none.
std::string settingValue(std::string_view key, std::string_view value, std::string_view dictionary);

// The numbers of an array's inner text, in order: each white-space-separated
// token that reads whole as a finite number (a leading "+" allowed); other
// tokens are skipped.
std::vector<double> numbers(std::string_view arrayText);

// The widget rectangle of a /Rect array: origin at the smaller corner; absent
// without four numbers.
std::optional<PDFFormWriter::Rect> rectOf(std::string_view dictionary);

// "n g R".
std::string referenceText(const ObjectRef& ref);
std::string referenceText(std::int64_t number);  // generation 0, for new objects

// The inner text of a dictionary: "<<" and ">>" and the white space inside
// them trimmed.
std::string_view dictionaryInner(std::string_view dictionary);

// The decoded /T of a body when it is a non-empty string.
std::optional<std::string> ownName(std::string_view body);

// A value with a reference followed to the object it names (once).
PDFSource::Value resolved(const PDFSource& source, const PDFSource::Value& value);

// The value of `key` in a dictionary, a reference followed; absent when it
// has none.
std::optional<PDFSource::Value> entry(const PDFSource& source, std::string_view key, std::string_view dictionary);

// An attribute of a node of a tree linked by /Parent (a field tree, a page
// tree): the node's own, else that of the nearest node above it that has one,
// at most `maxDepth` steps up, a loop cut where it closes; a reference is
// followed.
std::optional<PDFSource::Value> inherited(const PDFSource& source, std::string_view body, std::string_view key,
                                          int maxDepth);

// The bodies of one update as edited so far: reads see earlier edits, and
// every edit is set in the writer at once (an object keeps its first place).
class BodyEdits {
public:
    explicit BodyEdits(ObjectWriter& writer)
        : m_writer(writer)
    {
    }

    std::optional<std::string> body(std::int64_t number) const;
    void set(std::int64_t number, std::string body);
    bool empty() const { return m_bodies.empty(); }
    ObjectWriter& writer() { return m_writer; }

private:
    ObjectWriter& m_writer;
    std::map<std::int64_t, std::string> m_bodies;
};

// Removes every widget from the pages' annotations (other annotations stay)
// and the form dictionary from the catalogue, as edits of one update; false,
// with nothing edited, when the file has no widgets.
bool removeForm(const PDFSource& source, BodyEdits& edits);

}  // namespace quillo::pdf::formedits
