/*
 * Checks that the kind of preview is chosen from a path's extension alone, by running a table of
 * paths and wanted kinds through one loop.
 */
#include "quillo/design/PreviewKind.h"

#include <gtest/gtest.h>

namespace quillo::design {
namespace {

TEST(PreviewKindTest, ByExtensionInAnyCase)
{
    struct Case {
        const char* path;
        PreviewKind want;
    };
    // Only the last extension counts: "archive.pdf.zip" is judged by "zip" and so is external,
    // although "pdf" stands in the name.
    const Case cases[] = {
        {"/docs/report.pdf", PreviewKind::pdf},
        {"/docs/REPORT.PDF", PreviewKind::pdf},
        {"/docs/mixed.PdF", PreviewKind::pdf},
        {"/docs/photo.jpeg", PreviewKind::image},
        {"/docs/scan.PNG", PreviewKind::image},
        {"/docs/letter.docx", PreviewKind::external},
        {"/docs/no-extension", PreviewKind::external},
        {"/docs/pdf", PreviewKind::external},          // a name, not an extension
        {"/docs/archive.pdf.zip", PreviewKind::external},
        {"/docs/.pdf", PreviewKind::external},         // a hidden file without extension
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(previewKind(c.path), c.want);
    }
}

}  // namespace
}  // namespace quillo::design
