#pragma once

#include "quillo/navigation/ToolAction.h"

#include <QObject>
#include <QString>
#include <QVariantList>

#include <string>
#include <vector>

namespace quillo::library {

class LibraryEnvironment;

// The logic behind the Home tab: its six task cards and what they, the scan
// button and the appearance do. The documents come from the window's
// DocumentLibrary, which the view reads directly. Main thread only.
class HomeScreenModel final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QVariantList jobs READ jobRows CONSTANT)
    Q_PROPERTY(QObject* library READ libraryObject CONSTANT)

public:
    // One task card.
    struct Job {
        std::string id;
        std::string title;
        std::string symbol;
        navigation::ToolAction action;
    };

    explicit HomeScreenModel(LibraryEnvironment& environment, QObject* parent = nullptr);
    ~HomeScreenModel() override;

    // The cards in display order, their titles in the current locale; the
    // first is the primary one.
    static std::vector<Job> jobs();

    QVariantList jobRows() const;
    QObject* libraryObject() const;

    // The screen came into view or was pulled down: the library reloads.
    Q_INVOKABLE void appear();
    // A task card was tapped.
    Q_INVOKABLE void perform(const QString& jobId);
    // The camera button beside the ask field.
    Q_INVOKABLE void scan();

private:
    LibraryEnvironment& m_environment;
};

}  // namespace quillo::library
