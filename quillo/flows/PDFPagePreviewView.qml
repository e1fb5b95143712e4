import QtQuick
Item { property QtObject model: null; signal closed() }
