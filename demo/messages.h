// The demonstration's messages, as the Shift-JIS bytes the console receives.
#pragma once

// "拡張グラフィック・アーキテクチャがありません。" (46 bytes, no line feed)
static const char MSG_NO_EXTENDED_GRAPHICS[] =
    "\x8A\x67\x92\xA3\x83\x4F\x83\x89\x83\x74\x83\x42\x83\x62\x83\x4E\x81\x45\x83\x41\x81\x5B"
    "\x83\x4C\x83\x65\x83\x4E\x83\x60\x83\x83\x82\xAA\x82\xA0\x82\xE8\x82\xDC\x82\xB9\x82\xF1"
    "\x81\x42";

// "480line mode 設定に失敗しました。\n" (34 bytes)
static const char MSG_480_LINE_FAILED[] =
    "480line mode "
    "\x90\xDD\x92\xE8\x82\xC9\x8E\xB8\x94\x73\x82\xB5\x82\xDC\x82\xB5\x82\xBD\x81\x42\x0A";

// "400line mode 設定に失敗しました。\n" (34 bytes)
static const char MSG_400_LINE_FAILED[] =
    "400line mode "
    "\x90\xDD\x92\xE8\x82\xC9\x8E\xB8\x94\x73\x82\xB5\x82\xDC\x82\xB5\x82\xBD\x81\x42\x0A";

static_assert(sizeof MSG_NO_EXTENDED_GRAPHICS == 46 + 1, "message 1 is 46 bytes");
static_assert(sizeof MSG_480_LINE_FAILED == 34 + 1, "message 2 is 34 bytes");
static_assert(sizeof MSG_400_LINE_FAILED == 34 + 1, "message 3 is 34 bytes");
