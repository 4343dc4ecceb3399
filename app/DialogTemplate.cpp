#include "app/DialogTemplate.h"

#include <array>

#include "app/Resource.h"

namespace {

constexpr int kHangulCharset = 129;

constexpr std::array<DialogItem, 10> kSendaroItems{{
    {IDOK, ControlKind::PushButton, "OK", {129, 52, 38, 17}, kTabStop},
    {IDCANCEL, ControlKind::PushButton, "Close", {169, 52, 38, 17}, kTabStop},
    {IDC_STATIC, ControlKind::GroupBox, "", {4, 1, 204, 48}, kNoStyle},
    {IDC_STATIC, ControlKind::StaticText, "SHP File", {13, 14, 28, 8}, kGroup},
    {IDC_EDIT_SHP, ControlKind::Edit, "", {43, 12, 144, 13}, kBorder | kTabStop | kAutoHScroll},
    {IDC_BUTTON_SHP, ControlKind::PushButton, "...", {188, 10, 14, 16}, kTabStop},
    {IDC_STATIC, ControlKind::StaticText, "KML File", {13, 31, 29, 8}, kGroup},
    {IDC_EDIT_KML, ControlKind::Edit, "", {43, 29, 144, 13}, kBorder | kTabStop | kAutoHScroll},
    {IDC_BUTTON_KML, ControlKind::PushButton, "...", {188, 27, 14, 16}, kTabStop},
    {IDC_STATIC, ControlKind::StaticText, "https://sendaro.example", {7, 57, 87, 9}, kGroup},
}};

const DialogTemplate kSendaroDialog{
    IDD_SENDARO_DIALOG,
    "Sendaro",
    {0, 0, 215, 74},
    {9, "굴림", 0, false, kHangulCharset},
    false,
    false,
    false,
    true,
    kSendaroItems,
};

}  // namespace

const DialogTemplate& SendaroDialogTemplate() {
    return kSendaroDialog;
}
