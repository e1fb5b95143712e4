import QtQuick
import QtQuick.Dialogs
import Quillo
import Quillo.Design
import Quillo.Flows
import Quillo.Camera
import Quillo.Share
import Quillo.EditorScreen

// What the tool routes present: one cover at a time over the tabs, and the
// system file chooser. Closing a cover clears the request that opened it.
Item {
    id: presenter

    required property QtObject shell
    readonly property QtObject routes: shell.routes
    readonly property QtObject router: shell.router

    visible: routes.route !== ToolRoutes.NoRoute

    // Under every cover: what a cover leaves of a tap, a touch or the wheel
    // never reaches the tabs behind it.
    MouseArea { anchors.fill: parent; hoverEnabled: true; preventStealing: true }
    WheelHandler { onWheel: (event) => event.accepted = true }

    // A fresh flow for each presentation, and for each new kind: nothing of
    // the last one survives.
    Repeater {
        model: presenter.routes.route === ToolRoutes.Flow ? [presenter.routes.routeDetail] : []
        ToolFlowHostView {
            objectName: "route-flow"
            width: presenter.width
            height: presenter.height
            host: presenter.shell.makeToolFlowHost()
            onClosed: presenter.routes.close()
        }
    }

    // The camera in the mode the router asks for, a new screen (and session)
    // for each presentation; its dismissal closes the route.
    Repeater {
        model: presenter.routes.route === ToolRoutes.Camera ? [presenter.routes.routeDetail] : []
        CameraScreen {
            required property string modelData
            objectName: "route-camera"
            width: presenter.width
            height: presenter.height
            model: presenter.shell.makeCameraScreen(modelData, false)
            active: true
        }
    }

    // The merge flow, a new model for each presentation.
    Repeater {
        model: presenter.routes.route === ToolRoutes.Merge ? [presenter.routes.route] : []
        MergeFlowView {
            objectName: "route-merge"
            width: presenter.width
            height: presenter.height
            model: presenter.shell.makeMergeFlow()
        }
    }

    // The imported pictures' review, a new model for each import, kept
    // while another cover shows over it.
    Repeater {
        model: presenter.routes.imageImportKey !== "" ? [presenter.routes.imageImportKey] : []
        DocumentReviewScreen {
            objectName: "route-imageReview"
            width: presenter.width
            height: presenter.height
            visible: presenter.routes.route === ToolRoutes.ImageReview
            review: presenter.shell.makePhotoReview()
            onClosed: presenter.routes.close()
        }
    }

    // A new screen, and so a new server and code, for each presentation;
    // destroying it stops its server however the cover closed.
    Loader {
        anchors.fill: parent
        active: presenter.routes.route === ToolRoutes.NetworkShare
        sourceComponent: NetworkShareScreenView {
            objectName: "route-networkShare"
            screen: presenter.shell.makeNetworkShareScreen()
            onClosed: presenter.routes.close()
        }
    }

    // The document editor, a new screen for each presentation and each document.
    Repeater {
        model: presenter.routes.route === ToolRoutes.Editor || presenter.routes.route === ToolRoutes.Document
               ? [presenter.routes.route + " " + presenter.routes.routeDetail] : []
        DocumentEditorScreenView {
            objectName: "route-editor"
            width: presenter.width
            height: presenter.height
            screen: presenter.shell.makeEditorScreen()
            onClosed: presenter.routes.close()
        }
    }

    // Keyed by the request: a new picker model for each presentation.
    Loader {
        anchors.fill: parent
        active: presenter.routes.route === ToolRoutes.EditorPicker
        sourceComponent: EditorDocumentPickerView {
            picker: presenter.shell.makeEditorPicker()
            onClosed: presenter.routes.close()
        }
    }

    FileDialog {
        id: importer
        title: Theme.localized("tool.item.importFiles.title", "Import Files")
        fileMode: FileDialog.OpenFiles
        nameFilters: ["PDF and images (*.pdf *.PDF *.jpg *.jpeg *.png *.heic *.tif *.tiff *.webp *.gif *.bmp)"]
        onAccepted: presenter.routes.importFileUrls(selectedFiles.map(f => f.toString()))
        onVisibleChanged: if (!visible) presenter.router.isImportingFiles = false
        // Also when it could not be shown at all.
        onRejected: presenter.router.isImportingFiles = false
    }
    FileDialog {
        id: imageImporter
        objectName: "imageImporter"
        title: Theme.localized("tool.item.importImages.title", "Import Images")
        fileMode: FileDialog.OpenFiles
        nameFilters: ["Images (*.jpg *.jpeg *.png *.heic *.tif *.tiff *.webp *.gif *.bmp *.JPG *.JPEG *.PNG)"]
        onAccepted: presenter.routes.importImageUrls(selectedFiles.map(f => f.toString()))
        onVisibleChanged: if (!visible) presenter.router.isImportingImages = false
        onRejected: presenter.router.isImportingImages = false
    }
    Connections {
        target: presenter.router
        function onIsImportingFilesChanged() {
            if (presenter.router.isImportingFiles)
                DialogPresenter.open(importer)
        }
        function onIsImportingImagesChanged() {
            if (presenter.router.isImportingImages)
                DialogPresenter.open(imageImporter)
        }
    }
}
