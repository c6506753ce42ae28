#include "viewer/core/JournalFilter.h"

#include "viewer/core/JournalModel.h"

JournalFilter::JournalFilter(QObject *parent) : QSortFilterProxyModel(parent) {}

void JournalFilter::setText(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed == m_text)
        return;
    m_text = trimmed;
    invalidateRowsFilter();
}

bool JournalFilter::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    if (m_text.isEmpty() || sourceParent.isValid())
        return true;
    const auto *journal = qobject_cast<const JournalModel *>(sourceModel());
    if (!journal)
        return true;
    const JournalRows::Row &row = journal->at(sourceRow);
    for (const QString *field : {&row.id, &row.firmware, &row.vehicle, &row.time}) {
        if (field->contains(m_text, Qt::CaseInsensitive))
            return true;
    }
    return false;
}
