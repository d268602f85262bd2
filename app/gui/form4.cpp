/*
 * Builds the metafile options dialog. It has an optional width and height in a "Dimensions" group,
 * plus author and description fields prefilled with the default texts. Options copies the author
 * and description as they are, and sets the size only from non-blank fields.
 */
#include "app/gui/form4.h"

#include <QBoxLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>

#include "app/gui/hint.h"
#include "app/gui/texts.h"

namespace vermaline::gui {

using namespace texts;

namespace {

// The texts the metafile stores by default.
constexpr const char* kDefaultAuthor = "Q.Z.M.";
constexpr const char* kDefaultDescription = "Fichier généré par QZM";

// A label and its field on one row of grid.
QLineEdit* Field(const char* labelName, const char* labelText, const char* name, const char* text, QWidget* parent,
                 QGridLayout* grid, int row) {
    // Labels are converted from UTF-8 so that accented texts display correctly.
    auto* label = new QLabel(QString::fromUtf8(labelText), parent);
    label->setObjectName(labelName);
    auto* edit = new QLineEdit(QString::fromUtf8(text), parent);
    edit->setObjectName(name);
    grid->addWidget(label, row, 0);
    grid->addWidget(edit, row, 1);
    return edit;
}

QGridLayout* Grid() {
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(4);
    // The field column takes the extra width, and the labels keep their natural size.
    grid->setColumnStretch(1, 1);
    return grid;
}

} // namespace

TForm4::TForm4(QWidget* parent) : TOptionDialog("Form4", kForm4Caption, 190, 222, parent) {
    auto* group = new QGroupBox(kDimensions, this);
    group->setObjectName("GroupBox1");
    SetHint(group, kDimensionsHint, THintDisplay::hdStored);
    QGridLayout* size = Grid();
    size->setContentsMargins(8, 4, 8, 6);
    group->setLayout(size);
    // Left empty, each metafile takes the size of its own picture: a typed size applies to all.
    Edit1 = Field("Label1", kWidth, "Edit1", "", group, size, 0);
    Edit2 = Field("Label2", kHeight, "Edit2", "", group, size, 1);
    for (QLineEdit* edit : {Edit1, Edit2}) {
        // Left alignment stops the fixed-width size fields from being centred in the stretched
        // column.
        size->setAlignment(edit, Qt::AlignLeft);
        edit->setPlaceholderText(kOwnSize);
    }

    QGridLayout* fields = Grid();
    Edit3 = Field("Label3", kAuthor, "Edit3", kDefaultAuthor, this, fields, 0);
    SetHint(Edit3, kAuthorHint, THintDisplay::hdStored);
    Edit4 = Field("Label4", kDescription, "Edit4", kDefaultDescription, this, fields, 1);
    SetHint(Edit4, kDescriptionHint, THintDisplay::hdStored);

    auto* body = new QVBoxLayout;
    body->setSpacing(8);
    body->addWidget(group);
    body->addLayout(fields);
    body->addStretch(1);
    Arrange(body);
}

void TForm4::MeasureFields() {
    // The size fields are sized for seven digits plus 12 pixels of frame.
    for (QLineEdit* edit : {Edit1, Edit2}) edit->setFixedWidth(edit->fontMetrics().horizontalAdvance("0000000") + 12);
    // The default texts show whole.
    for (QLineEdit* edit : {Edit3, Edit4})
        edit->setMinimumWidth(edit->fontMetrics().horizontalAdvance(QString::fromUtf8(kDefaultDescription)) + 12);
}

TMetafileOptions TForm4::Options() const {
    TMetafileOptions options;
    // A blank or whitespace-only field leaves Width at its default. Otherwise the untrimmed text
    // is stored, so " 640" keeps its leading space.
    if (!Edit1->text().trimmed().isEmpty()) options.Width = Edit1->text().toStdString();
    if (!Edit2->text().trimmed().isEmpty()) options.Height = Edit2->text().toStdString();
    options.Author = Edit3->text().toStdString();
    options.Description = Edit4->text().toStdString();
    return options;
}

} // namespace vermaline::gui
