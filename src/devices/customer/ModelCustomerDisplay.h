#pragma once

#include <QAbstractListModel>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>

class ModelCheck;

// The model behind the customer-facing second window ("modelCustomerDisplay"
// for the QML): where the window opens, its fonts, colours, margins and
// pictures (configuration section "CustomerDisplay"), and the last lines of
// the current check as a list model.
//
// A section without a window size ("WindowWidth" and "WindowHeigth", the
// key spelled so, both non-zero) leaves the model uninitialized: the main
// window then opens no customer window, and every setting but the geometry
// stays 0 or empty.
//
// The rows change only in loadData(), which the window calls whenever the
// check changes (sgnCheckUpdated of the check model); they are copies, so a
// check changed later does not change what is shown until the next call.
//
// Ownership and life: created by the application controller with the check
// model, which it does not own and which must outlive it. GUI thread only.
class ModelCustomerDisplay : public QAbstractListModel
{
    Q_OBJECT

public:
    static const QString logTag; // "CustDisplay"

    // Roles, numbered from 0 as the window reads them.
    enum Role {
        RoleNumber = 0, // int: the line's 1-based position in the check
        RoleName, // QString: the goods name
        RolePrice, // double
        RoleQuantity, // double
        RoleDiscount, // double: surcharge minus discount (negative for a discount)
        RoleTotalSum, // double
    };

    // One line shown.
    struct Row
    {
        int number = 0;
        QString name;
        double price = 0;
        double quantity = 0;
        double discount = 0;
        double totalSum = 0;
    };

    ModelCustomerDisplay(QJsonObject section, ModelCheck* checkModel, QObject* parent = nullptr);
    ~ModelCustomerDisplay() override;

    // The number of rows, whatever the parent.
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    // The row's field of the role; invalid for a row outside the rows or
    // another role (the column is not looked at).
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // ---- QML invokables ----
    // The section gave a window size: the main window shows the window.
    Q_INVOKABLE bool isInitialized();
    // Takes the last "MaxLinesCount" lines of the current check (none
    // without one), in their order in the check, as the rows.
    Q_INVOKABLE void loadData();
    Q_INVOKABLE int getLeft();
    Q_INVOKABLE int getTop();
    Q_INVOKABLE int getWidth();
    Q_INVOKABLE int getHeight();
    Q_INVOKABLE int getTotalFontSize();
    Q_INVOKABLE QString getTotalColor();
    Q_INVOKABLE int getListFontSize();
    Q_INVOKABLE QString getListColor();
    Q_INVOKABLE int getLeftField();
    Q_INVOKABLE int getRightField();
    Q_INVOKABLE int getTopField();
    // The background picture as a file URL.
    Q_INVOKABLE QString getBackgroundImageFile();
    // The next entry of the ";"-separated splash list as a file URL: the
    // first entry on the first call, then each in turn, wrapping to the
    // first; an empty entry gives the URL of an empty path.
    Q_INVOKABLE QString getSplashImageFile();

    // For the tests and the program's own code.
    const QList<Row>& getRows() const { return rows; }
    int getMaxLinesCount() const { return maxLinesCount; }

    // A URL with the scheme "file" whose path is the given text.
    static QString toFileUrl(const QString& path);

private:
    bool initialized = false;
    ModelCheck* checkModel = nullptr;
    int windowLeft = 0;
    int windowTop = 0;
    int windowWidth = 0;
    int windowHeight = 0;
    int leftField = 0;
    int rightField = 0;
    int topField = 0;
    int totalFontSize = 0;
    QString totalColor;
    int listFontSize = 0;
    QString listColor;
    QList<Row> rows;
    int maxLinesCount = 0;
    QString backgroundImageFile;
    int splashIndex = -1;
    QString splashImageFile;
};
