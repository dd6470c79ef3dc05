import QtQuick
import Qt.labs.qmlmodels

// A fixed table of three demo rows in four columns, shown by the table forms
// when their real model is missing.
TableModel {
    TableModelColumn { display: "name" }
    TableModelColumn { display: "code" }
    TableModelColumn { display: "price" }
    TableModelColumn { display: "note" }

    rows: [
        { name: "Демо строка 1", code: "0001", price: "1.00", note: "DEMO" },
        { name: "Демо строка 2", code: "0002", price: "2.00", note: "DEMO" },
        { name: "Демо строка 3", code: "0003", price: "3.00", note: "DEMO" }
    ]
}
