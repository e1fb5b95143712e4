#include "platform/pdf/ContentStream.h"

#include <qpdf/Pipeline.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFExc.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

#include <cmath>
#include <fstream>

namespace quillo::pdfcontent {

struct FileState {
    QPDF qpdf;
    std::vector<QPDFObjectHandle> pages;
};

struct Object::Impl {
    std::shared_ptr<FileState> file;  // absent for parsed objects
    mutable QPDFObjectHandle handle;  // qpdf's readers are not const
};

namespace {

Object wrap(const std::shared_ptr<FileState>& file, QPDFObjectHandle handle)
{
    if (!handle.isInitialized() || handle.isNull())
        return {};
    return Object(std::make_shared<const Object::Impl>(Object::Impl{file, std::move(handle)}));
}

std::string slashed(std::string_view name)
{
    std::string key;
    key.reserve(name.size() + 1);
    key.push_back('/');
    key.append(name);
    return key;
}

// Collects decoded bytes up to a cap; past it the decode is abandoned.
class CappedBuffer final : public Pipeline {
public:
    CappedBuffer(std::string& out, std::size_t cap) : Pipeline("capped buffer", nullptr), m_out(out), m_cap(cap) { }
    void write(unsigned char const* data, size_t length) override
    {
        if (length > m_cap - m_out.size()) {
            m_overflowed = true;
            throw std::length_error("stream longer than its cap");
        }
        m_out.append(reinterpret_cast<const char*>(data), length);
    }
    void finish() override { }
    bool overflowed() const { return m_overflowed; }

private:
    std::string& m_out;
    std::size_t m_cap;
    bool m_overflowed = false;
};

bool appendDecoded(QPDFObjectHandle stream, std::string& out, std::size_t cap)
{
    if (!stream.isStream())
        return false;
    CappedBuffer buffer(out, cap);
    try {
        return stream.pipeStreamData(&buffer, 0, qpdf_dl_specialized, true, false);
    } catch (const std::exception&) {
        return false;
    }
}

bool finite(double v) { return std::isfinite(v); }

}  // namespace

// ---------------------------------------------------------------------------

Object Object::parse(std::string_view source)
{
    try {
        return wrap(nullptr, QPDFObjectHandle::parse(std::string(source)));
    } catch (const std::exception&) {
        return {};
    }
}

bool Object::isNull() const { return !m_impl; }
bool Object::isDictionary() const { return m_impl && m_impl->handle.isDictionary(); }
bool Object::isArray() const { return m_impl && m_impl->handle.isArray(); }
bool Object::isStream() const { return m_impl && m_impl->handle.isStream(); }

std::optional<std::string> Object::name() const
{
    if (!m_impl || !m_impl->handle.isName())
        return std::nullopt;
    std::string n = m_impl->handle.getName();
    if (!n.empty() && n.front() == '/')
        n.erase(0, 1);
    return n;
}

std::optional<double> Object::number() const
{
    if (!m_impl || !m_impl->handle.isNumber())
        return std::nullopt;
    try {
        const double v = m_impl->handle.getNumericValue();
        if (finite(v))
            return v;
    } catch (const std::exception&) {
    }
    return std::nullopt;
}

std::optional<long long> Object::integer() const
{
    if (!m_impl || !m_impl->handle.isInteger())
        return std::nullopt;
    return m_impl->handle.getIntValue();
}

std::optional<std::string> Object::string() const
{
    if (!m_impl || !m_impl->handle.isString())
        return std::nullopt;
    return m_impl->handle.getStringValue();
}

Object Object::key(std::string_view name) const
{
    if (!m_impl)
        return {};
    try {
        QPDFObjectHandle dict = m_impl->handle.isStream() ? m_impl->handle.getDict() : m_impl->handle;
        if (!dict.isDictionary())
            return {};
        return wrap(m_impl->file, dict.getKey(slashed(name)));
    } catch (const std::exception&) {
        return {};
    }
}

bool Object::hasKey(std::string_view name) const { return !key(name).isNull(); }

std::size_t Object::keyCount() const
{
    if (!m_impl || !m_impl->handle.isDictionary())
        return 0;
    std::size_t count = 0;
    for (auto [k, v] : m_impl->handle.ditems())
        if (!v.isNull())
            ++count;
    return count;
}

Object Object::firstValue() const
{
    if (!m_impl || !m_impl->handle.isDictionary())
        return {};
    for (auto [k, v] : m_impl->handle.ditems())
        if (!v.isNull())
            return wrap(m_impl->file, v);
    return {};
}

Object Object::dictionary() const
{
    if (!m_impl || !m_impl->handle.isStream())
        return {};
    return wrap(m_impl->file, m_impl->handle.getDict());
}

std::size_t Object::size() const
{
    if (!m_impl || !m_impl->handle.isArray())
        return 0;
    return static_cast<std::size_t>(m_impl->handle.getArrayNItems());
}

Object Object::at(std::size_t index) const
{
    if (index >= size())
        return {};
    return wrap(m_impl->file, m_impl->handle.getArrayItem(static_cast<int>(index)));
}

std::optional<std::string> Object::streamData(std::size_t maxBytes) const
{
    if (!m_impl)
        return std::nullopt;
    std::string out;
    if (!appendDecoded(m_impl->handle, out, maxBytes))
        return std::nullopt;
    return out;
}

std::uintptr_t Object::identity() const
{
    if (!m_impl)
        return 0;
    return reinterpret_cast<std::uintptr_t>(m_impl->handle.getObjectPtr());
}

// ---------------------------------------------------------------------------

ContentFile::~ContentFile() = default;

std::unique_ptr<ContentFile> ContentFile::open(const std::filesystem::path& file)
{
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error))
        return nullptr;
    std::unique_ptr<ContentFile> opened(new ContentFile());
    opened->m_state = std::make_shared<FileState>();
    try {
        QPDF& q = opened->m_state->qpdf;
        q.setSuppressWarnings(true);
        q.processFile(file.c_str(), "");
        q.pushInheritedAttributesToPage();
        opened->m_state->pages = q.getAllPages();
    } catch (const std::exception&) {
        return nullptr;
    }
    return opened;
}

int ContentFile::pageCount() const { return static_cast<int>(m_state->pages.size()); }

Object ContentFile::page(int index) const
{
    if (index < 0 || index >= pageCount())
        return {};
    return wrap(m_state, m_state->pages[static_cast<std::size_t>(index)]);
}

Object ContentFile::catalog() const
{
    try {
        return wrap(m_state, m_state->qpdf.getRoot());
    } catch (const std::exception&) {
        return {};
    }
}

// ---------------------------------------------------------------------------

std::optional<double> Operands::popNumber()
{
    if (m_stack.empty())
        return std::nullopt;
    Operand top = std::move(m_stack.back());
    m_stack.pop_back();
    if (!top.isNumber() || !finite(top.number))
        return std::nullopt;
    return top.number;
}

std::optional<long long> Operands::popInteger()
{
    if (m_stack.empty())
        return std::nullopt;
    Operand top = std::move(m_stack.back());
    m_stack.pop_back();
    if (top.kind != Operand::Kind::integer)
        return std::nullopt;
    return top.integer;
}

std::optional<std::string> Operands::popName()
{
    if (m_stack.empty())
        return std::nullopt;
    Operand top = std::move(m_stack.back());
    m_stack.pop_back();
    if (top.kind != Operand::Kind::name)
        return std::nullopt;
    return std::move(top.text);
}

std::optional<std::string> Operands::popString()
{
    if (m_stack.empty())
        return std::nullopt;
    Operand top = std::move(m_stack.back());
    m_stack.pop_back();
    if (top.kind != Operand::Kind::string)
        return std::nullopt;
    return std::move(top.text);
}

std::optional<std::vector<Operand>> Operands::popArray()
{
    if (m_stack.empty())
        return std::nullopt;
    Operand top = std::move(m_stack.back());
    m_stack.pop_back();
    if (top.kind != Operand::Kind::array)
        return std::nullopt;
    return std::move(top.items);
}

void OperatorTable::set(std::string_view op, OperatorCallback callback)
{
    m_callbacks[std::string(op)] = std::move(callback);
}

const OperatorCallback* OperatorTable::find(std::string_view op) const
{
    const auto it = m_callbacks.find(std::string(op));
    return it == m_callbacks.end() ? nullptr : &it->second;
}

// ---------------------------------------------------------------------------

ContentStream ContentStream::forPage(const Object& page)
{
    ContentStream stream;
    stream.m_contents = page.key("Contents");
    stream.m_resources = page.key("Resources");
    return stream;
}

ContentStream::ContentStream(Object stream, Object resources, const ContentStream* parent)
    : m_contents(std::move(stream)), m_resources(std::move(resources)), m_parent(parent)
{
}

Object ContentStream::resource(std::string_view category, std::string_view name) const
{
    for (const ContentStream* s = this; s; s = s->m_parent) {
        Object found = s->m_resources.key(category).key(name);
        if (!found.isNull())
            return found;
    }
    return {};
}

// ---------------------------------------------------------------------------

namespace {

Operand operandOf(QPDFObjectHandle object, int depth)
{
    Operand out;
    if (object.isInteger()) {
        out.kind = Operand::Kind::integer;
        out.integer = object.getIntValue();
        out.number = static_cast<double>(out.integer);
    } else if (object.isReal()) {
        out.kind = Operand::Kind::real;
        out.number = object.getNumericValue();
    } else if (object.isName()) {
        out.kind = Operand::Kind::name;
        out.text = object.getName();
        if (!out.text.empty() && out.text.front() == '/')
            out.text.erase(0, 1);
    } else if (object.isString()) {
        out.kind = Operand::Kind::string;
        out.text = object.getStringValue();
    } else if (object.isArray() && depth < 32) {
        out.kind = Operand::Kind::array;
        const int n = object.getArrayNItems();
        out.items.reserve(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i)
            out.items.push_back(operandOf(object.getArrayItem(i), depth + 1));
    }
    return out;
}

class Callbacks final : public QPDFObjectHandle::ParserCallbacks {
public:
    Callbacks(const OperatorTable& table, ScanBudget& budget) : m_table(table), m_budget(budget) { }

    void handleObject(QPDFObjectHandle object) override
    {
        if (m_budget.operatorsLeft == 0)
            terminateParsing();
        if (object.isOperator()) {
            --m_budget.operatorsLeft;
            const std::string op = object.getOperatorValue();
            if (const OperatorCallback* callback = m_table.find(op)) {
                Operands operands(m_stack);
                (*callback)(operands);
            }
            m_stack.clear();
            return;
        }
        if (object.isInlineImage())
            return;
        // A run of operands with no operator is garbage; keep the stack bounded.
        if (m_stack.size() >= 4096)
            m_stack.erase(m_stack.begin());
        m_stack.push_back(operandOf(object, 0));
    }
    void handleEOF() override { }

private:
    const OperatorTable& m_table;
    ScanBudget& m_budget;
    std::vector<Operand> m_stack;
};

}  // namespace

struct Scanner::Impl {
    // Decoded streams are parsed from copies in a document of our own, kept
    // for the scanner's life so a form drawn many times is decoded once.
    QPDF scratch;
    std::unordered_map<std::uintptr_t, QPDFObjectHandle> decoded;

    Impl()
    {
        scratch.setSuppressWarnings(true);
        scratch.emptyPDF();
    }
};

Scanner::Scanner(const OperatorTable& table, ScanBudget& budget)
    : m_table(table), m_budget(budget), m_impl(std::make_unique<Impl>())
{
}

Scanner::~Scanner() = default;

bool Scanner::scan(const ContentStream& stream)
{
    if (m_budget.exhausted() || stream.contents().isNull())
        return false;
    --m_budget.scansLeft;
    const Object& contents = stream.contents();
    const std::uintptr_t id = contents.identity();
    QPDFObjectHandle parsed;
    if (auto it = m_impl->decoded.find(id); it != m_impl->decoded.end()) {
        parsed = it->second;
    } else {
        std::string data;
        const std::size_t cap = std::min(m_budget.streamBytes, m_budget.bytesLeft);
        bool any = false;
        QPDFObjectHandle handle = contents.impl()->handle;
        try {
            if (handle.isArray()) {
                for (int i = 0; i < handle.getArrayNItems(); ++i) {
                    if (appendDecoded(handle.getArrayItem(i), data, cap))
                        any = true;
                    if (data.size() < cap)
                        data.push_back('\n');  // streams of an array break tokens between them
                }
            } else {
                any = appendDecoded(handle, data, cap);
            }
        } catch (const std::exception&) {
            any = false;
        }
        if (!any) {
            m_impl->decoded.emplace(id, QPDFObjectHandle());
            return false;
        }
        m_budget.bytesLeft -= std::min(m_budget.bytesLeft, data.size());
        try {
            parsed = m_impl->scratch.newStream(data);
        } catch (const std::exception&) {
            return false;
        }
        m_impl->decoded.emplace(id, parsed);
    }
    if (!parsed.isInitialized())
        return false;
    Callbacks callbacks(m_table, m_budget);
    try {
        QPDFObjectHandle::parseContentStream(parsed, &callbacks);
    } catch (const std::exception&) {
        // Damaged content: what ran before the damage stays collected.
    }
    return true;
}

}  // namespace quillo::pdfcontent
