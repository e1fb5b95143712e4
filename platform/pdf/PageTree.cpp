#include "platform/pdf/PageTree.h"

#include <exception>
#include <set>
#include <vector>

namespace quillo::pdfdoc {

namespace {

// Deeper than any tree a writer makes; a chain that goes on further is
// left to the walk.
constexpr int kMaxTreeDepth = 64;

QPDFObjectHandle treeRoot(QPDF& qpdf)
{
    QPDFObjectHandle root = qpdf.getRoot().getKey("/Pages");
    return root.isDictionary() ? root : QPDFObjectHandle::newNull();
}

// The node's stated count; absent unless it is a whole number of pages.
std::optional<long long> statedCount(QPDFObjectHandle node)
{
    long long count = 0;
    if (!node.getKey("/Count").getValueAsInt(count) || count < 0 || count > (1ll << 30))
        return std::nullopt;
    return count;
}

bool isPage(QPDFObjectHandle kid)
{
    return kid.isDictionary() && kid.getKey("/Type").isNameAndEquals("/Page") && !kid.getKey("/Kids").isArray();
}

bool isNode(QPDFObjectHandle kid)
{
    return kid.isDictionary() && kid.getKey("/Type").isNameAndEquals("/Pages") && kid.getKey("/Kids").isArray();
}

// Whether a node's kids are distinct references to other objects than the
// node itself, read without reading the kids.
bool kidsAreDistinctReferences(QPDFObjectHandle node, QPDFObjectHandle kids)
{
    std::set<QPDFObjGen> seen{node.getObjGen()};
    for (const QPDFObjectHandle& kid : kids.aitems())
        if (!kid.isIndirect() || !seen.insert(kid.getObjGen()).second)
            return false;
    return true;
}

}  // namespace

std::optional<int> countedPages(QPDF& qpdf)
{
    try {
        QPDFObjectHandle root = treeRoot(qpdf);
        const auto count = root.isIndirect() ? statedCount(root) : std::nullopt;
        QPDFObjectHandle kids = root.isNull() ? root : root.getKey("/Kids");
        if (!count || !kids.isArray() || !kidsAreDistinctReferences(root, kids))
            return std::nullopt;
        if (static_cast<long long>(kids.getArrayNItems()) == *count)
            return static_cast<int>(*count);
        long long sum = 0;
        for (const QPDFObjectHandle& kid : kids.aitems()) {
            if (isPage(kid)) {
                ++sum;
            } else if (const auto below = isNode(kid) ? statedCount(kid) : std::nullopt) {
                sum += *below;
            } else {
                return std::nullopt;
            }
        }
        if (sum != *count)
            return std::nullopt;
        return static_cast<int>(*count);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::optional<QPDFObjectHandle> countedPage(QPDF& qpdf, int index)
{
    try {
        QPDFObjectHandle node = treeRoot(qpdf);
        if (node.isNull() || index < 0)
            return std::nullopt;
        std::set<QPDFObjGen> path{node.getObjGen()};
        long long left = index;
        for (int depth = 0; depth < kMaxTreeDepth; ++depth) {
            QPDFObjectHandle kids = node.getKey("/Kids");
            const auto count = statedCount(node);
            if (!kids.isArray() || !count || left >= *count)
                return std::nullopt;
            std::optional<QPDFObjectHandle> next;
            const bool onePerKid = static_cast<long long>(kids.getArrayNItems()) == *count;
            if (onePerKid) {
                next = kids.getArrayItem(static_cast<int>(left));
                left = 0;
            } else {
                // Every kid is read, so that a count its kids do not add up to
                // is found out here.
                long long sum = 0;
                for (const QPDFObjectHandle& kid : kids.aitems()) {
                    const auto below = isPage(kid) ? std::optional<long long>(1) : isNode(kid) ? statedCount(kid) : std::nullopt;
                    if (!below)
                        return std::nullopt;
                    if (!next && left < sum + *below) {
                        next = kid;
                        left -= sum;
                    }
                    sum += *below;
                }
                if (sum != *count)
                    return std::nullopt;
            }
            if (!next || !next->isIndirect())
                return std::nullopt;
            if (isPage(*next))
                return left == 0 ? next : std::nullopt;
            // A node in place of a page holds one page, or the counts lie.
            if (!isNode(*next) || (onePerKid && statedCount(*next) != 1) || !path.insert(next->getObjGen()).second)
                return std::nullopt;
            node = *next;
        }
    } catch (const std::exception&) {
    }
    return std::nullopt;
}

bool pageTreeLoops(QPDF& qpdf)
{
    QPDFObjectHandle root = treeRoot(qpdf);
    if (root.isNull())
        return false;
    // Depth first, without recursion: a node is on the path while its kids
    // are being read, and done once they all are.
    std::set<QPDFObjGen> onPath, done;
    struct Visit {
        QPDFObjectHandle node;
        int next = 0;
    };
    std::vector<Visit> path{{root}};
    onPath.insert(root.getObjGen());
    while (!path.empty()) {
        Visit& top = path.back();
        QPDFObjectHandle kids = top.node.getKey("/Kids");
        if (!kids.isArray() || top.next >= kids.getArrayNItems()) {
            onPath.erase(top.node.getObjGen());
            done.insert(top.node.getObjGen());
            path.pop_back();
            continue;
        }
        QPDFObjectHandle kid = kids.getArrayItem(top.next++);
        if (!kid.isIndirect() || !kid.isDictionary() || !kid.getKey("/Kids").isArray())
            continue;
        const QPDFObjGen id = kid.getObjGen();
        if (onPath.count(id))
            return true;
        if (done.count(id))
            continue;
        onPath.insert(id);
        path.push_back({kid});
    }
    return false;
}

}  // namespace quillo::pdfdoc
