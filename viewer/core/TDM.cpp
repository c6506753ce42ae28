/*
 * Ties together the catalogue database, its search query and the fields that describe the grid's
 * columns. The TDM constructor creates the connection, then the query on it, then the fields; Conn
 * opens the database and loads the rows. A field stores its width itself but not its label, which
 * it reads from and writes to the query's header data.
 */
#include "viewer/core/TDM.h"

#include "common/TextTable.h"
#include "viewer/core/CarvioLanguage.h"
#include "viewer/core/CarvioSettings.h"
#include "viewer/core/CatalogueQuery.h"

#include <QDir>
#include <QFileInfo>

TField::TField(const CatalogueField &field, CatalogueQuery *query, QObject *parent)
    : QObject(parent), m_column(field.column), m_name(field.name), m_query(query), m_width(field.width),
      m_size(field.size)
{
    setObjectName(QLatin1String(field.component));
    // A label set on the grid's header is the field's too.
    connect(m_query, &QAbstractItemModel::headerDataChanged, this,
            [this](Qt::Orientation orientation, int first, int last) {
                // The signal names a range of sections, so a change of 2 to 4 reaches only the
                // fields with index 2, 3 and 4.
                if (orientation == Qt::Horizontal && first <= index() && index() <= last)
                    emit changed();
            });
}

QString TField::FieldName() const
{
    return QLatin1String(m_name);
}

QString TField::DisplayLabel() const
{
    return m_query->headerData(index(), Qt::Horizontal, Qt::DisplayRole).toString();
}

void TField::setDisplayLabel(const QString &label)
{
    // No signal is emitted here: changed comes through the header connection made in the
    // constructor.
    m_query->setHeaderData(index(), Qt::Horizontal, label, Qt::EditRole);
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
    const auto fields = CatalogueColumns::fields();
    // The lookup by CatalogueColumn goes through CatalogueColumns::index, so the order of fields()
    // must match that index.
    for (int i = 0; i < CatalogueSql::kFieldCount; ++i)
        m_fields[size_t(i)] = new TField(fields[size_t(i)], m_query, this);
}

// Connection and query are children of this object and are deleted only after this body has run,
// so both still exist here.
TDM::~TDM()
{
    // The query's statement goes before the connection it runs on.
    m_query->close();
}

QString TDM::programFolder() const
{
    QString folder = QDir::toNativeSeparators(QFileInfo(m_databasePath).path());
    // A root folder already ends in a separator and must not get a second one.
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
    return CarvioSettings::read(m_settingsPath, QFileInfo(m_databasePath).path()).DbPassword;
}

bool TDM::Conn()
{
    m_connection->closeConnection();
    m_access = m_connection->open(m_databasePath, password());
    if (m_access != CatalogueDatabase::Access::Open)
        return false;
    if (m_query->openAll())
        return true;
    // m_access still says Open at this point; left so, a failed Conn would report a successful
    // access.
    m_access = CatalogueDatabase::Access::NoDatabase; // the table went between the two
    return false;
}

void TDM::applyLanguage(const LanguageResult &language)
{
    if (language.status != LanguageResult::Status::Applied)
        return;
    for (TField *field : m_fields) {
        if (const QString label = language.caption(CarvioLanguage::kSearchSection, field->objectName());
            !label.isEmpty())
            field->setDisplayLabel(label);
    }
}
