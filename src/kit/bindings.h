#pragma once

#include "data/datacontrol.h"

#include <QAbstractTableModel>
#include <QObject>
#include <QPointer>
#include <QComboBox>
#include <QLineEdit>
#include <QTableView>

class QLineEdit;
class QComboBox;
class QTableView;

// A text box bound to one field of a data control. It shows the field of the
// current row; any change of its text, typed or set by the program, is an
// edit of that field.
class BoundText : public QObject
{
    Q_OBJECT
public:
    BoundText(QLineEdit *box, DataControl *source, const QString &field);
    QString field() const { return m_field; }

private:
    void show();
    QPointer<QLineEdit> m_box;
    DataControl *m_source;
    QString m_field;
    bool m_showing = false;
};

// A list that shows one column of the rows of `rows` and stores another
// column. Bound to a field of `target` it shows the matching row of the
// current record and writes the stored column of a chosen row into it;
// narrowing the list never changes the stored value.
class LookupList : public QObject
{
    Q_OBJECT
public:
    LookupList(QComboBox *box, DataControl *rows, const QString &shownField,
               const QString &storedField);
    void bindTo(DataControl *target, const QString &field);

    QString text() const;            // what the box shows
    void setText(const QString &text); // as if typed; emits changed()
    QVariant storedValue() const;    // stored column of the row the text names, or null
    QVariant boundValue() const { return m_value; }
    QComboBox *box() const { return m_box; }

signals:
    void changed(); // the shown text changed, by the user or the program

private:
    void fill();
    void show();
    void chosen(int index);
    QPointer<QComboBox> m_box;
    DataControl *m_rows;
    QString m_shown, m_stored;
    DataControl *m_target = nullptr;
    QString m_field;
    QVariant m_value;
    bool m_showing = false;
};

// Rows of a data control for a grid: one column per (heading, field); an
// empty field gives an empty column.
class RecordsetModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    RecordsetModel(DataControl *source, QList<QPair<QString, QString>> columns,
                   QObject *parent = nullptr);
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    DataControl *m_source;
    QList<QPair<QString, QString>> m_columns;
    int m_rows = 0;
};

// Keeps a grid's current row and its data control's current row together,
// both ways. rowChanged() fires when the grid's current row or column
// changes (by the user or by following the data control).
// The user changes the current row with the mouse only: leaving a record
// runs the window's rules, which a key held down in a list would skip. The
// grid is one stop of the tab order (Tab leaves it); the arrow, page, Home
// and End keys scroll it without changing the row, typed letters do
// nothing, and Delete asks the window to delete the current row.
class GridBinding : public QObject
{
    Q_OBJECT
public:
    GridBinding(QTableView *view, DataControl *source, QList<QPair<QString, QString>> columns);
    RecordsetModel *model() const { return m_model; }

signals:
    void rowChanged();
    void deleteRequested(); // Delete pressed on the grid with a current row

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void follow();
    QPointer<QTableView> m_view;
    DataControl *m_source;
    RecordsetModel *m_model;
    bool m_following = false;
};

// Same numeric or text value (5, "5" and 5.0 are the same key).
bool sameValue(const QVariant &a, const QVariant &b);
