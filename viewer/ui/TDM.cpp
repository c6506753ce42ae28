/*
 * Holds the catalogue's database connection, the one query that runs on it and a field object for
 * each column. Conn does the opening: it takes the password from the settings, opens the
 * connection, runs the query and leaves the outcome in m_access. Label changes travel the other
 * way, from a field's changed signal to the query.
 */
#include "viewer/ui/TDM.h"

#include "viewer/core/CarvioSettings.h"
#include "viewer/core/CatalogueQuery.h"

#include <QDir>
#include <QFileInfo>

TField::TField(int index, const CatalogueField &field, QObject *parent)
    : QObject(parent), m_index(index), m_name(field.name), m_label(QString::fromUtf16(field.label)),
      m_width(field.width), m_size(field.size)
{
    setObjectName(QLatin1String(field.component));
}

QString TField::FieldName() const
{
    return QLatin1String(m_name);
}

void TField::setDisplayLabel(const QString &label)
{
    // An equal value returns before the signal, so listeners hear of real changes only.
    if (label == m_label)
        return;
    m_label = label;
    emit changed();
}

void TField::setDisplayWidth(int width)
{
    if (width == m_width)
        return;
    m_width = width;
    emit changed();
}

TDM::TDM(const QString &settingsPath, const QString &executablePath, QObject *parent)
    : QObject(parent), m_settingsPath(settingsPath),
      m_databasePath(CatalogueSql::databasePath(executablePath))
{
    setObjectName(QStringLiteral("DM"));
    m_connection = new CatalogueDatabase(this);
    m_connection->setObjectName(QStringLiteral("FDConnection1"));
    m_query = new CatalogueQuery(m_connection, this);
    m_query->setObjectName(QStringLiteral("FDQuery1"));
    const auto fields = CatalogueSql::fields();
    for (int i = 0; i < CatalogueSql::kFieldCount; ++i) {
        auto *f = new TField(i, fields[size_t(i)], this);
        m_fields[size_t(i)] = f;
        // The first label is handed over directly: TField's constructor emits nothing, and the
        // connection below carries later changes only.
        m_query->setDisplayLabel(i, f->DisplayLabel());
        // A label set by the language code reaches the grid's header.
        connect(f, &TField::changed, m_query,
                [this, f] { m_query->setDisplayLabel(f->index(), f->DisplayLabel()); });
    }
}

TDM::~TDM()
{
    // The query's statement goes before the connection it runs on.
    m_query->close();
}

QString TDM::programFolder() const
{
    QString folder = QDir::toNativeSeparators(QFileInfo(m_databasePath).path());
    if (!folder.endsWith(QDir::separator()))
        folder += QDir::separator();
    return folder;
}

QString TDM::databaseName() const
{
    return QFileInfo(m_databasePath).fileName();
}

QString TDM::password() const
{
    // Read from the settings at each call, so a password changed meanwhile counts at the next
    // Conn.
    return CarvioSettings::read(m_settingsPath, QFileInfo(m_databasePath).path()).DbPassword;
}

bool TDM::Conn()
{
    // Closing first lets Conn be called again on a connection that is already open.
    m_connection->closeConnection();
    m_access = m_connection->open(m_databasePath, password());
    if (m_access != CatalogueDatabase::Access::Open)
        return false;
    if (m_query->openAll())
        return true;
    m_access = CatalogueDatabase::Access::NoDatabase; // the table went between the two
    return false;
}
