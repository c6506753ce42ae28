#pragma once

#include <QSortFilterProxyModel>

// The journal rows that hold a text: in the identifier, the firmware, the
// vehicle or the time (whose date is written first, 2026-12-15), in any letter
// case. An empty text passes every row.
class JournalFilter : public QSortFilterProxyModel
{
    Q_OBJECT
public:
    explicit JournalFilter(QObject *parent = nullptr);

    void setText(const QString &text);
    const QString &text() const { return m_text; }

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;

private:
    QString m_text;
};
