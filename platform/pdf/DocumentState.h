#pragma once

// For the document layer's own code: the state behind a Document and its
// pages, shared by the object side (Document.cpp, qpdf only) and the
// renderer's side (DocumentRendering.cpp, Poppler and cairo), so that a
// program that never renders links without the renderer.

#include "platform/pdf/Document.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace quillo::pdfdoc {

inline Rect toRect(const QPDFObjectHandle::Rectangle& r)
{
    return Rect{r.llx, r.lly, r.urx - r.llx, r.ury - r.lly}.standardized();
}

inline std::optional<Rect> rectOf(QPDFObjectHandle value)
{
    if (!value.isRectangle())
        return std::nullopt;
    return toRect(value.getArrayAsRectangle());
}

// What the renderer keeps of one document; only the renderer's side knows
// what it is.
struct RendererState {
    virtual ~RendererState() = default;
};

struct DocumentState {
    std::filesystem::path file;  // empty for a document made in memory
    std::unique_ptr<QPDF> qpdf;  // absent while locked
    bool locked = false;
    std::string password;        // what unlocked it, for the renderer
    bool modified = false;
    // Documents whose pages were copied in: qpdf reads their streams when
    // this one is written, so they live as long as it does.
    std::vector<std::shared_ptr<DocumentState>> sources;

    void keep(const std::shared_ptr<DocumentState>& source)
    {
        if (std::find(sources.begin(), sources.end(), source) == sources.end())
            sources.push_back(source);
    }

    // The renderer's side of the document (DocumentRendering.cpp), made on
    // first use and dropped whenever the document changes.
    std::unique_ptr<RendererState> rendering;
    // Pages whose render ran out of time, never tried again; pages found
    // within the render bounds or beyond them, until the document changes.
    std::set<QPDFObjGen> timedOutPages;
    std::map<QPDFObjGen, bool> withinBounds;

    void dropRenderer() { rendering.reset(); }

    void changed()
    {
        modified = true;
        withinBounds.clear();
        dropRenderer();
    }

    // qpdf's own page list, valid until the page tree changes.
    const std::vector<QPDFObjectHandle>& pages() const
    {
        static const std::vector<QPDFObjectHandle> none;
        return qpdf ? qpdf->getAllPages() : none;
    }

    // The content that draws the layers in order, and its resources: each
    // layer's page as a form (copied in when it comes from another
    // document), except an inline layer, whose content is drawn directly.
    // `shown`: the only area of the content's space that is ever seen (a new
    // page's media box), so that an inline layer covering it needs no clip.
    struct PlacedLayers {
        std::string content;
        QPDFObjectHandle resources;
    };
    PlacedLayers placeLayers(std::span<const PageLayer> layers, const std::optional<Rect>& shown = std::nullopt);
    // The resources of `layer`'s page as this document's own (a copy that can
    // take the forms), and its content; absent when it cannot be drawn inline.
    std::optional<std::pair<QPDFObjectHandle, std::string>> inlineLayer(const PageLayer& layer, std::size_t count);
    // Inline layers' resource entries (fonts, graphics states, ...) by their
    // text: a drawing pass gives every page the same ones, written once as
    // objects of their own instead of again in every page's dictionary.
    std::map<std::string, QPDFObjectHandle> sharedResourceEntries;
    void shareResourceEntries(QPDFObjectHandle& resources);

    // The forms placeLayers made of other documents' pages, by page and by
    // what they draw, so that a page, or a page drawing exactly what an
    // earlier one drew, is placed as the form already made.
    std::map<std::pair<const DocumentState*, QPDFObjGen>, QPDFObjectHandle> formsByPage;
    std::map<std::string, QPDFObjectHandle> formsByDrawing;
    QPDFObjectHandle formOf(const PageRef& page);

    // The fields whose widgets were copied in, by document and field, and
    // their copies here: a field shown on several pages stays one field when
    // its pages come one by one.
    std::map<std::pair<const DocumentState*, QPDFObjGen>, QPDFObjectHandle> copiedFields;
};


struct PageRef {
    std::shared_ptr<DocumentState> document;
    mutable QPDFObjectHandle object;

    Rect mediaBox() const
    {
        if (auto box = rectOf(object.getKey("/MediaBox")))
            return *box;
        return {0, 0, 612, 792};  // what readers assume for a page without one
    }

    int storedRotation() const
    {
        auto rotate = object.getKey("/Rotate");
        int value = 0;
        if (rotate.getValueAsInt(value))
            return value;
        return 0;
    }

    int index() const
    {
        if (!document->qpdf)
            return -1;
        try {
            QPDFObjectHandle handle = object;
            return document->qpdf->findPage(handle);
        } catch (const std::exception&) {
        }
        // qpdf's index of a damaged page tree (a page that is its own parent,
        // say) can miss a page its page list holds: the list is the truth.
        try {
            const auto& all = document->pages();
            for (std::size_t i = 0; i < all.size(); ++i)
                if (all[i].isSameObjectAs(object))
                    return static_cast<int>(i);
        } catch (const std::exception&) {
        }
        return -1;
    }
};

}  // namespace quillo::pdfdoc
