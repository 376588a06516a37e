#include "kit/bindings.h"
#include "kit/lookfont.h"

#include <QComboBox>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QScrollBar>
#include <QLineEdit>
#include <QTableView>

bool sameValue(const QVariant &a, const QVariant &b)
{
    if (a.isNull() || b.isNull())
        return a.isNull() && b.isNull();
    bool okA = false, okB = false;
    const double x = a.toString().toDouble(&okA);
    const double y = b.toString().toDouble(&okB);
    if (okA && okB)
        return x == y;
    return a.toString() == b.toString();
}

// ---------------------------------------------------------------- BoundText

BoundText::BoundText(QLineEdit *box, DataControl *source, const QString &field)
    : QObject(box), m_box(box), m_source(source), m_field(field)
{
    // A value shown in part reads as another value ("1 لسنة 2015").
    keepTextWhole(box);
    connect(source, &DataControl::currentChanged, this, &BoundText::show);
    connect(box, &QLineEdit::textChanged, this, [this](const QString &text) {
        if (!m_showing && m_source->isOpen())
            bindingCall([&] { m_source->recordset().setField(m_field, text); });
    });
    show();
}

void BoundText::show()
{
    if (!m_box)
        return;
    QString text;
    bindingCall([&] {
        if (m_source->isOpen() && m_source->recordset().hasCurrent())
            text = m_source->recordset().field(m_field).toString();
    });
    if (text == m_box->text())
        return;
    m_showing = true;
    m_box->setText(text);
    m_box->setCursorPosition(0);
    m_showing = false;
}

// --------------------------------------------------------------- LookupList

LookupList::LookupList(QComboBox *box, DataControl *rows, const QString &shownField,
                       const QString &storedField)
    : QObject(box), m_box(box), m_rows(rows), m_shown(shownField), m_stored(storedField)
{
    connect(rows, &DataControl::reloaded, this, &LookupList::fill);
    connect(box, qOverload<int>(&QComboBox::activated), this, &LookupList::chosen);
    connect(box, &QComboBox::currentTextChanged, this, [this] {
        if (!m_showing)
            emit changed();
    });
    if (box->isEditable())
        connect(box, &QComboBox::editTextChanged, this, [this] {
            if (!m_showing)
                emit changed();
        });
    fill();
}

void LookupList::bindTo(DataControl *target, const QString &field)
{
    m_target = target;
    m_field = field;
    connect(target, &DataControl::currentChanged, this, &LookupList::show);
    show();
}

void LookupList::fill()
{
    if (!m_box)
        return;
    const QString before = text();
    m_showing = true;
    m_box->clear();
    if (m_rows->isOpen()) {
        bindingCall([&] {
            Recordset &rs = m_rows->recordset();
            rs.preload({m_shown, m_stored});
            for (int i = 0; i < rs.recordCount(); ++i)
                m_box->addItem(rs.valueAt(i, m_shown).toString(), rs.valueAt(i, m_stored));
        });
    }
    m_showing = false;
    if (m_target) {
        show();
    } else {
        m_showing = true;
        const int at = m_box->findText(before, Qt::MatchExactly | Qt::MatchCaseSensitive);
        m_box->setCurrentIndex(at);
        if (m_box->isEditable())
            m_box->setEditText(before);
        m_showing = false;
    }
}

void LookupList::show()
{
    if (!m_box || !m_target)
        return;
    m_value = QVariant();
    bindingCall([&] {
        if (m_target->isOpen() && m_target->recordset().hasCurrent())
            m_value = m_target->recordset().field(m_field);
    });
    int found = -1;
    for (int i = 0; i < m_box->count(); ++i)
        if (sameValue(m_box->itemData(i), m_value)) {
            found = i;
            break;
        }
    const QString before = text();
    m_showing = true;
    m_box->setCurrentIndex(found);
    if (m_box->isEditable() && found < 0)
        m_box->setEditText(QString());
    m_showing = false;
    if (text() != before)
        emit changed();
}

void LookupList::chosen(int index)
{
    if (index < 0 || !m_box)
        return;
    if (m_target && m_target->isOpen()) {
        m_value = m_box->itemData(index);
        bindingCall([&] { m_target->recordset().setField(m_field, m_value); });
    }
}

QString LookupList::text() const
{
    if (!m_box)
        return QString();
    return m_box->isEditable() ? m_box->currentText() : (m_box->currentIndex() < 0 ? QString() : m_box->currentText());
}

void LookupList::setText(const QString &text)
{
    if (!m_box)
        return;
    const int at = m_box->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    m_showing = true;
    m_box->setCurrentIndex(at);
    if (m_box->isEditable())
        m_box->setEditText(text);
    m_showing = false;
    if (at >= 0 && m_target && m_target->isOpen()) {
        m_value = m_box->itemData(at);
        m_target->recordset().setField(m_field, m_value);
    }
    emit changed();
}

QVariant LookupList::storedValue() const
{
    if (!m_box)
        return QVariant();
    const int at = m_box->findText(text(), Qt::MatchExactly | Qt::MatchCaseSensitive);
    return at < 0 ? QVariant() : m_box->itemData(at);
}

// ----------------------------------------------------------- RecordsetModel

RecordsetModel::RecordsetModel(DataControl *source, QList<QPair<QString, QString>> columns, QObject *parent)
    : QAbstractTableModel(parent), m_source(source), m_columns(std::move(columns))
{
    auto reset = [this] {
        beginResetModel();
        m_rows = m_source->isOpen() ? m_source->recordset().recordCount() : 0;
        endResetModel();
    };
    connect(source, &DataControl::reloaded, this, reset);
    connect(source, &DataControl::currentChanged, this, [this, reset] {
        // A stored new row joins the keyset at its end.
        const int now = m_source->isOpen() ? m_source->recordset().recordCount() : 0;
        if (now != m_rows)
            reset();
    });
    connect(source, &DataControl::edited, this, [this](const QString &) {
        if (!m_source->isOpen())
            return;
        const int row = m_source->recordset().absolutePosition();
        if (row >= 0 && row < m_rows)
            emit dataChanged(index(row, 0), index(row, columnCount() - 1));
    });
    m_rows = source->isOpen() ? source->recordset().recordCount() : 0;
}

int RecordsetModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : m_rows; }
int RecordsetModel::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(m_columns.size()); }

QVariant RecordsetModel::data(const QModelIndex &index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid() || !m_source->isOpen())
        return QVariant();
    const QString field = m_columns.at(index.column()).second;
    if (field.isEmpty())
        return QVariant();
    try {
        return m_source->recordset().valueAt(index.row(), field).toString();
    } catch (...) {
        return QVariant();
    }
}

QVariant RecordsetModel::headerData(int section, Qt::Orientation o, int role) const
{
    if (role != Qt::DisplayRole)
        return QVariant();
    if (o == Qt::Horizontal)
        return section < m_columns.size() ? m_columns.at(section).first : QString();
    return QVariant();
}

Qt::ItemFlags RecordsetModel::flags(const QModelIndex &index) const
{
    return index.isValid() ? (Qt::ItemIsEnabled | Qt::ItemIsSelectable) : Qt::NoItemFlags;
}

// -------------------------------------------------------------- GridBinding

GridBinding::GridBinding(QTableView *view, DataControl *source, QList<QPair<QString, QString>> columns)
    : QObject(view), m_view(view), m_source(source),
      m_model(new RecordsetModel(source, std::move(columns), this))
{
    view->setModel(m_model);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setTabKeyNavigation(false);
    view->installEventFilter(this);
    connect(source, &DataControl::currentChanged, this, &GridBinding::follow);
    connect(m_model, &QAbstractItemModel::modelReset, this, &GridBinding::follow);
    connect(view->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &now, const QModelIndex &before) {
                if (m_following)
                    return;
                if (now.isValid() && m_source->isOpen() && now.row() != m_source->recordset().absolutePosition()) {
                    bool moved = false;
                    bindingCall([&] {
                        m_source->recordset().setAbsolutePosition(now.row());
                        moved = true;
                    });
                    if (!moved) {
                        // The record left could not be stored: it stays current,
                        // and the grid goes back to it.
                        follow();
                        return;
                    }
                }
                if (now.row() != before.row() || now.column() != before.column())
                    emit rowChanged();
            });
    follow();
}

void GridBinding::follow()
{
    if (!m_view || m_following)
        return;
    m_following = true;
    const int row = m_source->isOpen() ? m_source->recordset().absolutePosition() : -1;
    if (row >= 0 && row < m_model->rowCount()) {
        const int col = qMax(0, m_view->currentIndex().column());
        m_view->selectionModel()->setCurrentIndex(m_model->index(row, col),
                                                  QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        m_view->scrollTo(m_model->index(row, col));
    } else {
        m_view->selectionModel()->clearCurrentIndex();
        m_view->clearSelection();
    }
    m_following = false;
}

bool GridBinding::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_view || event->type() != QEvent::KeyPress)
        return QObject::eventFilter(watched, event);
    auto *key = static_cast<QKeyEvent *>(event);
    if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab)
        return false; // the view hands the focus on
    QScrollBar *bar = m_view->verticalScrollBar();
    switch (key->key()) {
    case Qt::Key_Up: bar->triggerAction(QAbstractSlider::SliderSingleStepSub); break;
    case Qt::Key_Down: bar->triggerAction(QAbstractSlider::SliderSingleStepAdd); break;
    case Qt::Key_PageUp: bar->triggerAction(QAbstractSlider::SliderPageStepSub); break;
    case Qt::Key_PageDown: bar->triggerAction(QAbstractSlider::SliderPageStepAdd); break;
    case Qt::Key_Home: bar->triggerAction(QAbstractSlider::SliderToMinimum); break;
    case Qt::Key_End: bar->triggerAction(QAbstractSlider::SliderToMaximum); break;
    case Qt::Key_Delete:
        if (!key->isAutoRepeat() && m_view->currentIndex().isValid())
            emit deleteRequested();
        break;
    default: break; // letters, Space, Enter, Left, Right, with or without Ctrl: no move
    }
    return true;
}
