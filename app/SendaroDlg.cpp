#include "app/SendaroDlg.h"

#include <QFile>
#include <QLineEdit>
#include <QPainter>
#include <QStyle>
#include <iterator>

#include "app/AppIcon.h"
#include "app/AppMessageBox.h"
#include "app/BusyCursor.h"
#include "app/DroppedFiles.h"
#include "app/FileChooser.h"
#include "app/FileDropFilter.h"
#include "app/Resource.h"
#include "app/SuggestedOutput.h"
#include "convert/ConvertShpToKml.h"

// One row of the dialog's event table: an event of the dialog (control 0) or a button
// click, and the handler it runs.
struct CSendaroDlg::MessageEntry {
    DialogEvent event;
    int controlId;
    void (CSendaroDlg::*handler)();
    QIcon (CSendaroDlg::*query)() const;
};

const CSendaroDlg::MessageEntry CSendaroDlg::kMessageMap[] = {
    {DialogEvent::Paint, 0, &CSendaroDlg::OnPaint, nullptr},
    {DialogEvent::QueryDragIcon, 0, nullptr, &CSendaroDlg::OnQueryDragIcon},
    {DialogEvent::ButtonClicked, IDC_BUTTON_SHP, &CSendaroDlg::OnBrowseShp, nullptr},
    {DialogEvent::ButtonClicked, IDC_BUTTON_KML, &CSendaroDlg::OnBrowseKml, nullptr},
    {DialogEvent::ButtonClicked, IDOK, &CSendaroDlg::OnConvert, nullptr},
};

namespace {

// The field's text as the narrow path the conversion takes, byte for byte as the file
// system names it: a dropped name keeps its own bytes while the field shows it.
std::string GetWindowText(const QLineEdit& edit, const CFieldPath& path) {
    return path.Get(edit);
}

}  // namespace

CSendaroDlg::CSendaroDlg(QWidget* parent)
    : CTemplateDialog(SendaroDialogTemplate(), parent), m_hIcon(LoadAppIcon()) {}

CSendaroDlg::~CSendaroDlg() = default;

QIcon CSendaroDlg::QueryDragIcon() const {
    const MessageEntry* entry = FindEntry(DialogEvent::QueryDragIcon, 0);
    return entry != nullptr ? (this->*entry->query)() : QIcon();
}

const CSendaroDlg::MessageEntry* CSendaroDlg::FindEntry(DialogEvent event, int controlId) {
    for (const MessageEntry& entry : kMessageMap) {
        if (entry.event == event && entry.controlId == controlId) {
            return &entry;
        }
    }
    return nullptr;
}

void CSendaroDlg::DoDataExchange() {
    m_editShp = qobject_cast<QLineEdit*>(GetDlgItem(IDC_EDIT_SHP));
    m_editKml = qobject_cast<QLineEdit*>(GetDlgItem(IDC_EDIT_KML));
}

bool CSendaroDlg::OnInitDialog() {
    CTemplateDialog::OnInitDialog();
    // One icon holds every size, so the window manager takes its big and small icon from it.
    setWindowIcon(m_hIcon);
    auto* dropFilter =
        new CFileDropFilter(this, [this](const DroppedFiles& files) { OnDropFiles(files); });
    dropFilter->Watch(m_editShp);
    dropFilter->Watch(m_editKml);
    return true;
}

void CSendaroDlg::OnCommand(int id) {
    if (const MessageEntry* entry = FindEntry(DialogEvent::ButtonClicked, id)) {
        (this->*entry->handler)();
        return;
    }
    CTemplateDialog::OnCommand(id);
}

void CSendaroDlg::paintEvent(QPaintEvent* event) {
    if (const MessageEntry* entry = FindEntry(DialogEvent::Paint, 0)) {
        (this->*entry->handler)();
        return;
    }
    CTemplateDialog::paintEvent(event);
}

void CSendaroDlg::OnPaint() {
    if (!isMinimized()) {
        return;  // the controls paint themselves; the dialog's own face needs nothing more
    }
    QPainter painter(this);
    const int iconSize = style()->pixelMetric(QStyle::PM_LargeIconSize, nullptr, this);
    const int x = (width() - iconSize + 1) / 2;
    const int y = (height() - iconSize + 1) / 2;
    m_hIcon.paint(&painter, x, y, iconSize, iconSize);
}

QIcon CSendaroDlg::OnQueryDragIcon() const {
    return m_hIcon;
}

void CSendaroDlg::OnBrowseShp() {
    const FileChooserOptions options{
        QFileDialog::AcceptOpen, {"SHP Files (*.shp)", "All Files (*.*)"}, QString()};
    if (const std::optional<QString> path = ChooseFile(this, options)) {
        SetShpPath(QFile::encodeName(*path));
    }
}

void CSendaroDlg::OnBrowseKml() {
    const FileChooserOptions options{
        QFileDialog::AcceptSave, {"KML Files (*.kml)", "All Files (*.*)"}, "kml"};
    if (const std::optional<QString> path = ChooseFile(this, options)) {
        SetKmlPath(QFile::encodeName(*path));
    }
}

void CSendaroDlg::OnConvert() {
    const std::string shpPath = GetWindowText(*m_editShp, m_shpPath);
    const std::string kmlPath = GetWindowText(*m_editKml, m_kmlPath);
    CBusyCursor busyCursor;
    ConvertShpToKml(shpPath, kmlPath, [this, &busyCursor](const std::string& text) {
        busyCursor.WithNormalCursor([this, &text] { AppMessageBox(this, text); });
    });
}

void CSendaroDlg::OnDropFiles(const DroppedFiles& files) {
    // The output first: a dropped one is chosen, not to be replaced by an offer.
    if (files.kmlPath) {
        SetKmlPath(*files.kmlPath);
    }
    if (files.shpPath) {
        SetShpPath(*files.shpPath);
    }
}

void CSendaroDlg::SetShpPath(const QByteArray& path) {
    m_shpPath.Set(*m_editShp, path);
    const std::optional<QByteArray> suggestion = SuggestKmlPath(path);
    if (suggestion && !HoldsChosenKml()) {
        m_kmlPath.Set(*m_editKml, *suggestion);
        m_strSuggestedKml = m_editKml->text();
    }
}

bool CSendaroDlg::HoldsChosenKml() const {
    const QString text = m_editKml->text();
    return !text.isEmpty() && text != m_strSuggestedKml;
}

void CSendaroDlg::SetKmlPath(const QByteArray& path) {
    m_kmlPath.Set(*m_editKml, path);
    m_strSuggestedKml.clear();
}
