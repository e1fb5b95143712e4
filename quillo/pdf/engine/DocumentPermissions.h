#pragma once

#include <cstdint>
#include <initializer_list>

namespace quillo::pdf {

// The access permissions the app offers, as a set of flags. Granting a flag
// can grant more than its namesake in the written file (copying also allows
// accessibility, document changes also allow commenting and form entry,
// commenting also allows form entry); reading back sets exactly one flag per
// permission the file grants.
struct DocumentPermissions {
    std::int64_t rawValue = 0;

    static constexpr std::int64_t lowQualityPrinting = 0x01;
    static constexpr std::int64_t highQualityPrinting = 0x02;
    static constexpr std::int64_t copying = 0x04;
    static constexpr std::int64_t documentChanges = 0x08;
    static constexpr std::int64_t assembly = 0x10;
    static constexpr std::int64_t commenting = 0x20;
    static constexpr std::int64_t formFilling = 0x40;
    static constexpr std::int64_t accessibility = 0x80;

    constexpr DocumentPermissions() = default;
    constexpr explicit DocumentPermissions(std::int64_t raw) : rawValue(raw) { }
    constexpr DocumentPermissions(std::initializer_list<std::int64_t> flags)
    {
        for (auto f : flags)
            rawValue |= f;
    }

    constexpr bool contains(std::int64_t flag) const { return (rawValue & flag) == flag; }
    constexpr DocumentPermissions unionWith(DocumentPermissions other) const { return DocumentPermissions(rawValue | other.rawValue); }
    constexpr DocumentPermissions intersection(DocumentPermissions other) const { return DocumentPermissions(rawValue & other.rawValue); }

    // The reader permission bits granted when writing.
    std::uint32_t accessPermissions() const;
    // The flags for the reader permission bits a document grants.
    static DocumentPermissions fromAccessPermissions(std::uint32_t bits);

    friend constexpr bool operator==(DocumentPermissions, DocumentPermissions) = default;
};

}  // namespace quillo::pdf
