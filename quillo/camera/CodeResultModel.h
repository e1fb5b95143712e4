#pragma once

#include "quillo/camera/CodeClassifier.h"

#include <QObject>
#include <QString>
#include <QtQmlIntegration/qqmlintegration.h>

#include <functional>
#include <string>

namespace quillo::camera {

// The sheet of one decoded code: what kind it is, its symbology and text, and
// the action that fits (open an http(s) link, copy a Wi-Fi password, call a
// number, write to an address) beside copy. Share is left out: there is no
// share sheet on this machine. Main thread only.
class CodeResultModel final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by its presenter")
    Q_PROPERTY(QString kind READ kindName CONSTANT)
    Q_PROPERTY(QString kindTitle READ kindTitle CONSTANT)
    Q_PROPERTY(QString kindSymbol READ kindSymbol CONSTANT)
    Q_PROPERTY(QString symbology READ symbologyText CONSTANT)
    Q_PROPERTY(QString payload READ payloadText CONSTANT)
    Q_PROPERTY(QString networkLine READ networkLine CONSTANT)
    Q_PROPERTY(QString wifiNote READ wifiNote CONSTANT)
    // The kind's button: empty title for none.
    Q_PROPERTY(QString actionTitle READ actionTitle CONSTANT)
    Q_PROPERTY(QString actionSymbol READ actionSymbol CONSTANT)
    Q_PROPERTY(bool didCopy READ didCopy NOTIFY didCopyChanged)
    Q_PROPERTY(QString copyTitle READ copyTitle NOTIFY didCopyChanged)
    Q_PROPERTY(QString copySymbol READ copySymbol NOTIFY didCopyChanged)

public:
    CodeResultModel(std::string payload, std::string symbology, std::function<void()> onDismiss,
                    bool didCopy = false, QObject* parent = nullptr);

    const CodeContent& content() const { return m_content; }
    QString kindName() const;
    QString kindTitle() const;
    QString kindSymbol() const;
    QString symbologyText() const;
    QString payloadText() const;
    QString networkLine() const;
    QString wifiNote() const;
    QString actionTitle() const;
    QString actionSymbol() const;
    bool didCopy() const { return m_didCopy; }
    QString copyTitle() const;
    QString copySymbol() const;

    // The kind's button.
    Q_INVOKABLE void performAction();
    // The payload exactly as decoded.
    Q_INVOKABLE void copyPayload();
    // "Done" and "Scan another": the presenter's clean-up, then the sheet closes.
    Q_INVOKABLE void finish();

    void copy(const std::string& text);
    // Opens `prefix` + `value` when that is a URL to hand over; else nothing.
    void open(const std::string& prefix, const std::string& value);

signals:
    void didCopyChanged();
    // The view closes the sheet.
    void closed();

private:
    std::string m_payload;
    std::string m_symbology;
    CodeContent m_content;
    std::function<void()> m_onDismiss;
    bool m_didCopy = false;
};

}  // namespace quillo::camera
