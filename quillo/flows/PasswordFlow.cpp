/*
 * Keeps the typed password, its confirmation and the three permission switches, and turns them
 * into an encrypted copy when the flow runs lock(). The setters send a signal only on a real
 * change, and the state of the confirmation is worked out from both texts instead of being stored.
 * The strength rating is separate from the lock: lock() checks the minimum length and the match,
 * so a four-character password rated 1 is accepted.
 */
#include "quillo/flows/PasswordFlow.h"

#include "quillo/kit/FlowFiles.h"
#include "quillo/pdf/engine/DocumentPermissions.h"
#include "quillo/pdf/engine/PDFEngine.h"
#include "quillo/pdf/engine/ProtectionConfig.h"
#include "quillo/storage/DocumentStore.h"

#include "platform/foundation/Localized.h"
#include "platform/foundation/Unicode.h"

#include <QQmlEngine>

#include <algorithm>

namespace quillo::flows {

namespace unicode = foundation::unicode;

// Only the first of the three texts is filled. The empty result at the end is reached just by a
// value outside the enum.
design::ErrorTexts errorTexts(PasswordError error)
{
    switch (error) {
    case PasswordError::tooShort:
        return {foundation::localized("flow.password.error.tooShort", "That password is too short."), std::nullopt,
                std::nullopt};
    case PasswordError::mismatch:
        return {foundation::localized("flow.password.error.mismatch", "The two passwords don't match."),
                std::nullopt, std::nullopt};
    }
    return {};
}

// strengthTone() casts one enum to the other by number, so reordering either must fail the build,
// not show a wrong colour.
static_assert(PasswordFlow::Danger == static_cast<int>(StrengthTone::danger));
static_assert(PasswordFlow::Warning == static_cast<int>(StrengthTone::warning));
static_assert(PasswordFlow::Success == static_cast<int>(StrengthTone::success));

// The first test that fails decides the level: "abc1!" gives 1, "password" 2, "password1" 3 and
// "password1!" 4. A symbol does not make up for a missing digit, so "pass word" stays at 2.
PasswordStrength passwordStrength(std::string_view password)
{
    if (unicode::graphemeCount(password) < 8)
        return {1, foundation::localized("flow.password.strength.short",
                                         "Short \u2014 eight characters or more is the useful minimum"),
                StrengthTone::danger};
    // Length is counted in graphemes, but the kinds of character are tested scalar by scalar. A
    // combining accent is therefore seen on its own, and counts as a mark, not as a symbol.
    const std::u32string scalars = unicode::decodeUtf8(password);
    const bool digit = std::any_of(scalars.begin(), scalars.end(), unicode::isDecimalDigit);
    if (!digit)
        return {2, foundation::localized("flow.password.strength.fair", "Fair \u2014 a number would make it harder to guess"),
                StrengthTone::warning};
    const bool symbol = std::any_of(scalars.begin(), scalars.end(), [](char32_t c) {
        return !unicode::isLetterOrMark(c) && !unicode::isNumeric(c);
    });
    if (!symbol)
        return {3, foundation::localized("flow.password.strength.good", "Good \u2014 a symbol would make it stronger still"),
                StrengthTone::warning};
    return {4, foundation::localized("flow.password.strength.strong", "Strong"), StrengthTone::success};
}

pdf::DocumentPermissions readerPermissions(bool printing, bool copying, bool changes)
{
    using P = pdf::DocumentPermissions;
    // The switches only add bits to this one; with all three off, accessibility is what remains.
    std::int64_t raw = P::accessibility;
    if (printing)
        raw |= P::lowQualityPrinting | P::highQualityPrinting;
    if (copying)
        raw |= P::copying;
    if (changes)
        raw |= P::documentChanges | P::assembly;
    return P(raw);
}

// No preview callback is set for this tool. The services are copied into m_services before the
// flow takes them.
PasswordFlow::PasswordFlow(ToolFlow::Services services, QObject* parent)
    : QObject(parent), m_services(services)
{
    ToolFlow::Configuration configuration;
    configuration.kind = navigation::ToolFlowKind::password;
    configuration.actionTitle = foundation::localized("flow.password.lockIt", "Lock it");
    configuration.run = [this](storage::StoredDocument document, std::string name) {
        return lock(std::move(document), std::move(name));
    };
    configuration.savesResult = true;
    configuration.namesResult = false;
    m_flow = new ToolFlow(std::move(configuration), std::move(services), this);
    QQmlEngine::setObjectOwnership(m_flow, QQmlEngine::CppOwnership);
}

PasswordFlow::~PasswordFlow() = default;

void PasswordFlow::setPassword(std::string password)
{
    if (m_password == password)
        return;
    // Taken before the password changes, because the state depends on both fields. With "abcd" as
    // confirmation, going from "abc" to "abcd" turns Differs into Matches and sends the second
    // signal; with an empty confirmation the state stays Unconfirmed.
    const Confirmation before = confirmationState();
    m_password = std::move(password);
    emit passwordChanged();
    if (confirmationState() != before)
        emit confirmationStateChanged();
}

void PasswordFlow::setConfirmation(std::string confirmation)
{
    if (m_confirmation == confirmation)
        return;
    const Confirmation before = confirmationState();
    m_confirmation = std::move(confirmation);
    emit confirmationChanged();
    if (confirmationState() != before)
        emit confirmationStateChanged();
}

void PasswordFlow::setRevealed(bool revealed)
{
    if (m_revealed == revealed)
        return;
    m_revealed = revealed;
    emit isRevealedChanged();
}

// The field is one of the three switch members, passed by reference. They share one signal, so a
// change to one makes the views read all three again.
void PasswordFlow::setSwitch(bool& field, bool value)
{
    if (field == value)
        return;
    field = value;
    emit permissionsChanged();
}

void PasswordFlow::setAllowsPrinting(bool allows) { setSwitch(m_printing, allows); }
void PasswordFlow::setAllowsCopying(bool allows) { setSwitch(m_copying, allows); }
void PasswordFlow::setAllowsChanges(bool allows) { setSwitch(m_changes, allows); }

pdf::DocumentPermissions PasswordFlow::permissions() const
{
    return readerPermissions(m_printing, m_copying, m_changes);
}

PasswordFlow::Confirmation PasswordFlow::confirmationState() const
{
    // Tested first, so two empty fields are Unconfirmed and not Matches.
    if (m_confirmation.empty())
        return Unconfirmed;
    return m_confirmation == m_password ? Matches : Differs;
}

concurrency::Task<std::vector<std::filesystem::path>> PasswordFlow::lock(storage::StoredDocument document,
                                                                         std::string name)
{
    // Exactly as typed: spaces at either end are characters too.
    if (unicode::graphemeCount(m_password) < kMinimumLength)
        design::throwError(PasswordError::tooShort);
    // Compares bytes: an accented letter typed as one scalar differs from the same letter typed
    // with a combining accent. Either error is thrown before the engine is called.
    if (m_confirmation != m_password)
        design::throwError(PasswordError::mismatch);
    pdf::ProtectionConfig config;
    config.userPassword = m_password;
    // None: the engine draws a random owner password.
    config.ownerPassword = std::nullopt;
    config.permissions = permissions();
    // An empty name falls back to the document's own. This string and the config are locals of the
    // coroutine, so they live through the wait and later edits to the fields do not change them.
    const std::string outputName = name.empty() ? document.name : name;
    auto file = co_await m_services.engine.protect(kit::documentFile(m_services.store, document), config, outputName,
                                                    std::nullopt);
    co_return std::vector<std::filesystem::path>{std::move(file)};
}

}  // namespace quillo::flows
