#!/usr/bin/env python3
"""Writes the game's screen scenes (launch, base, the rooms and the settings' screens) as JSON.

The layouts are for the 1080x1920 portrait reference. Edit this file, not the JSON:
    python3 assets/scenes/make_scenes.py
"""
import json
import os

HERE = os.path.dirname(os.path.abspath(__file__))
INK = "#3a2e2a"
CREAM = "#fff6e8"
WHITE = "#ffffff"
DIM = [0.09, 0.06, 0.05, 0.62]


def rect(anchor=(0.5, 0.5), pos=(0, 0), size=(100, 100), pivot=None, stretch=False):
    if stretch:
        return {"stretch": True}
    r = {"anchor": list(anchor), "position": list(pos), "size": list(size)}
    if pivot is not None:
        r["pivot"] = list(pivot)
    return r


def node(name, r=None, comps=None, children=None, tags=None, active=True):
    n = {"name": name, "rect": r or {"stretch": True}}
    if not active:
        n["active"] = False
    if tags:
        n["tags"] = tags
    if comps:
        n["components"] = comps
    if children:
        n["children"] = children
    return n


def image(sprite=None, sliced=False, color=None, raycast=False, preserve=False):
    c = {"type": "Image", "raycastTarget": raycast}
    if sprite:
        atlas, name = sprite.rsplit("/", 1)
        c["atlas"] = atlas
        c["sprite"] = name
    if sliced:
        c["sliced"] = True
    if color is not None:
        c["color"] = color
    if preserve:
        c["preserveAspect"] = True
    return c


def text(value, size=40, bold=False, align="MiddleCenter", color=INK, wrap=False, spacing=None):
    c = {"type": "Text", "text": value, "fontSize": size, "bold": bold, "alignment": align, "color": color,
         "raycastTarget": False}
    if wrap:
        c["wrap"] = True
    if spacing:
        c["lineSpacing"] = spacing
    return c


def label(value, size=44, color=WHITE, bold=True, r=None):
    return node("Label", r or rect(stretch=True), [text(value, size, bold, color=color)])


def button(name, sprite, size, pos, caption=None, anchor=(0.5, 0.5), extra=None, caption_color=WHITE,
           caption_size=44, children=None, sliced=True):
    kids = []
    if caption is not None:
        # The label sits a little high: the buttons' lower edge is their shadow.
        kids.append(node("Label", rect(stretch=True), [text(caption, caption_size, True, color=caption_color)]))
        kids[-1]["rect"] = {"anchorMin": [0, 0], "anchorMax": [1, 1], "position": [0, -4], "size": [0, 0]}
    kids += children or []
    comps = [image(sprite, sliced=sliced, raycast=True), {"type": "Button"}] + (extra or [])
    return node(name, rect(anchor, pos, size), comps, kids)


def dim(name="Dim"):
    # Full-screen shade that also swallows taps meant for what lies below.
    return node(name, rect(stretch=True), [image(color=DIM, raycast=True)])


def shut(name, shut_type, children, comps=None, dim_layer=True):
    layer = [dim()] if dim_layer else []
    return node(name, rect(stretch=True),
                [{"type": "Canvas", "sortingOrder": 20}, {"type": "CanvasGroup"},
                 {"type": "ShutCanvas", "shutType": shut_type}] + (comps or []),
                layer + children)


def title_bar(value, width=620, y=0):
    return node("TitleBar", rect((0.5, 0), (0, y), (width, 110), pivot=(0.5, 0.5)),
                [image("ui/frames/title_bar", sliced=True)],
                [node("Title", {"anchorMin": [0, 0], "anchorMax": [1, 1], "position": [0, -3], "size": [-40, 0]},
                      [text(value, 46, True, color=WHITE)])])


def panel(size, pos=(0, 0), children=None, sprite="ui/frames/panel"):
    return node("SlidePanel", rect((0.5, 0.5), pos, size), [image(sprite, sliced=True, raycast=True)], children)


def close_x(name="CloseButton", pos=(-10, 10)):
    return node(name, rect((1, 0), pos, (110, 110), pivot=(0.5, 0.5)),
                [image("ui/buttons/btn_close", raycast=True), {"type": "Button"}])


def scroll_text(name, size, pos, text_comp, content_height=2400):
    # A clipped view whose content grows downwards from its top edge.
    return node(name, rect((0.5, 0.5), pos, size), [{"type": "RectMask"}, image(color=[1, 1, 1, 0.0], raycast=True),
                                                     {"type": "ScrollView", "content": "Viewport/Content"}],
                [node("Viewport", rect(stretch=True), None,
                      [node("Content", {"anchorMin": [0, 0], "anchorMax": [1, 0], "pivot": [0.5, 0],
                                        "position": [0, 0], "size": [0, content_height]}, None,
                            [node(text_comp[0], {"anchorMin": [0, 0], "anchorMax": [1, 1], "position": [0, 0],
                                                 "size": [-20, 0]}, [text_comp[1]])])])])


def write(name, nodes):
    with open(os.path.join(HERE, name + ".json"), "w", encoding="utf-8") as f:
        json.dump({"nodes": nodes}, f, ensure_ascii=False, indent=1)
        f.write("\n")


# ----- launch: the set-up objects and the logo ---------------------------------------------------

SCENES = ["launch", "base", "room_studio", "room_syari", "room_shop", "room_collection", "room_setting",
          "room_quest", "room_theme", "setting_shuts"]

write("launch", [
    node("GameSetup", rect(stretch=True), [{"type": "GameSetupManager"}]),
    node("Sound", rect(stretch=True), [{"type": "SoundManager"}, {"type": "TweenManager"}]),
    node("SceneLoader", rect(stretch=True),
         [{"type": "SceneLoader", "scenes": SCENES, "bgm": "Davadiv_01_ingame", "logoCanvas": "LogoCanvas",
           "fadeAnimator": "LogoCanvas"}],
         [node("LogoCanvas", rect(stretch=True),
               [{"type": "Canvas", "sortingOrder": 100}, {"type": "CanvasGroup"},
                {"type": "CurveAnimator", "duration": 0.6, "enableColor": True,
                 "colorFrom": [1, 1, 1, 0], "colorTo": [1, 1, 1, 1],
                 "colorAnimationCurve": {"template": "easeOutCubic"}}],
               [node("Background", rect(stretch=True), [image(color=CREAM, raycast=True)]),
                node("Logo", rect((0.5, 0.45), (0, 0), (864, 864)),
                     [image("logo/launch_logo", preserve=True), {"type": "LaunchLogoController"}]),
                node("Copyright", rect((0.5, 1), (0, -120), (900, 60)),
                     [text("© ズノー工房", 34, color="#8a7a70")])])]),
])

# ----- base: the managers, the bottom bar and the common boxes -----------------------------------

BAR_ROOMS = [("STUDIO", "$$ui_room_studio"), ("COLLECTION", "$$ui_room_collection"),
             ("QUEST", "$$ui_room_quest"), ("SHOP", "$$ui_room_shop"), ("SETTING", "$$ui_room_setting")]
bar_buttons = []
for i, (room, caption) in enumerate(BAR_ROOMS):
    x = 108 + i * 216
    bar_buttons.append(node("Button_" + room, rect((0, 0.5), (x, 6), (200, 150)),
                            [image("ui/buttons/tab_on", sliced=True, raycast=True),
                             {"type": "Button", "disabledAlpha": 1.0}, {"type": "RoomChangeButton", "roomType": room}],
                            [node("Label", rect(stretch=True), [text(caption, 30, True)])]))
# The sign moves onto the current room's tab (to the tab's own position) and underlines its name.
bar_buttons.append(node("SelectSign", rect((0, 0.5), (108, 6), (200, 150)), None,
                        [node("Strip", rect((0.5, 1), (0, -26), (150, 12)), [image(color="#e8a21c")])]))

dialog = shut("DialogShut", "DIALOG", [
    panel((920, 620), (0, 0), [
        node("MainText", rect((0.5, 0.5), (0, -90), (800, 330)), [text("", 42, wrap=True, spacing=1.25)]),
        button("YesButton", "ui/buttons/btn_red", (360, 130), (200, 210), "$$ui_yes"),
        button("NoButton", "ui/buttons/btn_gray", (360, 130), (-200, 210), "$$ui_no"),
    ], sprite="ui/frames/dialog"),
], [{"type": "DialogPanel"}])

error = shut("ErrorShut", "ERROR", [
    panel((920, 760), (0, 0), [
        title_bar("Error", 560, 0),
        node("MainText", rect((0.5, 0.5), (0, -60), (800, 400)), [text("", 42, wrap=True, spacing=1.25)]),
        scroll_text("LongTextRoot", (820, 480), (0, -40),
                    ("LongText", text("", 36, align="UpperLeft", wrap=True, spacing=1.3)), 1400),
        button("CloseButton", "ui/buttons/btn_blue", (420, 130), (0, 270), "$$ui_close"),
    ]),
], [{"type": "ErrorPanel"}])

loading = shut("LoadingShut", "LOADING", [
    node("SlidePanel", rect((0.5, 0.5), (0, 0), (520, 360)), [image("ui/frames/dialog", sliced=True)], [
        node("Spinner", rect((0.5, 0.5), (0, -50), (150, 125)), [image("ui/icons/rice", preserve=True)]),
        node("Text", rect((0.5, 0.5), (0, 100), (460, 70)), [text("$$ui_loading", 40, True)]),
    ]),
], [{"type": "LoadingPanel"}])

must_update = shut("MustUpdateShut", "MUST_UPDATE", [
    panel((920, 700), (0, 0), [
        title_bar("$$ui_must_update_title", 620, 0),
        node("Text", rect((0.5, 0.5), (0, -40), (800, 360)), [text("$$ui_must_update_text", 40, wrap=True, spacing=1.3)]),
        button("UpdateButton", "ui/buttons/btn_green", (460, 130), (0, 235), "$$ui_must_update_button"),
    ]),
], [{"type": "MustUpdatePanel"}])

write("base", [
    node("Managers", rect(stretch=True), [{"type": "ShutManager"}, {"type": "RoomManager"}]),
    node("BottomBar", rect(stretch=True), [{"type": "Canvas", "sortingOrder": 0}, {"type": "RoomBar",
                                                                                  "selectSign": "Bar/Buttons/SelectSign"}],
         [node("Bar", rect((0.5, 1), (0, -100), (1080, 200)), [image("ui/frames/noren", sliced=False,
                                                                     color=WHITE, raycast=True)],
               [node("Buttons", rect(stretch=True), None, bar_buttons)])]),
    dialog, error, loading, must_update,
])

# ----- rooms -------------------------------------------------------------------------------------

ROOMS = [("studio", "STUDIO", "$$ui_room_studio"), ("syari", "SYARI", "$$ui_room_syari"),
         ("shop", "SHOP", "$$ui_room_shop"), ("collection", "COLLECTION", "$$ui_room_collection"),
         ("setting", "SETTING", "$$ui_room_setting"), ("quest", "QUEST", "$$ui_room_quest"),
         ("theme", "THEME", "$$ui_room_theme")]


def room(key, room_type, title, content=None, comps=None):
    return node("Room_" + key, rect(stretch=True),
                [{"type": "Canvas", "sortingOrder": -10}, {"type": "CanvasGroup"},
                 {"type": "RoomCanvas", "roomType": room_type}] + (comps or []),
                [node("Background", rect(stretch=True), [image("rooms/%s/bg" % key, raycast=True)]),
                 node("SlidePanel", rect(stretch=True), None,
                      [node("TitlePlate", rect((0.5, 0), (0, 372), (520, 100)),
                            [image("ui/frames/title_bar", sliced=True)],
                            [node("Title", {"anchorMin": [0, 0], "anchorMax": [1, 1], "position": [0, -3],
                                            "size": [-40, 0]}, [text(title, 48, True, color=WHITE)])])]
                      + (content or []))])


def setting_content():
    items = ["HELP", "TERMS_OF_SERVICE", "PRIVACY_POLICY", "CT_LAW", "FS_LAW", "LICENSE", "CREDITS", "SUPPORT",
             "GIFT_CODE"]
    kids = []
    # Sound and notifications.
    def row_label(name, value, y):
        return node(name, rect((0, 0), (70, y), (280, 80), pivot=(0, 0.5)), [text(value, 40, True, "MiddleLeft")])

    rows = [
        row_label("BgmLabel", "$$ui_setting_bgm", 70),
        slider("BgmSlider", 70, "BgmVolumeSliderController"),
        row_label("SeLabel", "$$ui_setting_se", 180),
        slider("SeSlider", 180, "SeVolumeSliderController"),
        row_label("MuteLabel", "$$ui_setting_sound_mute", 290),
        node("MuteButton", rect((0, 0), (415, 290), (110, 110)),
             [image(color=[1, 1, 1, 0], raycast=True), {"type": "Button"},
              {"type": "SoundButtonController", "onImage": "On", "offImage": "Off"}],
             [node("On", rect(stretch=True), [image("ui/icons/sound_on", preserve=True)]),
              node("Off", rect(stretch=True), [image("ui/icons/sound_off", preserve=True)], active=False)]),
        row_label("NotificationLabel", "$$ui_setting_notification", 400),
        switch("NotificationSwitch", (570, 400)),
    ]
    kids.append(node("SoundCard", rect((0.5, 0), (0, 690), (960, 480)), [image("ui/frames/panel", sliced=True)], rows))
    # The pages, two columns, and the name button.
    for i, item in enumerate(items + ["NAME"]):
        col, row = i % 2, i // 2
        x, y = -240 + col * 480, 1010 + row * 130
        if item == "NAME":
            kids.append(button("NameButton", "ui/buttons/btn_yellow", (460, 112), (x, y), "$$ui_name_title",
                               anchor=(0.5, 0), caption_color=INK, caption_size=38,
                               extra=[{"type": "ChangeNameButton"}]))
        else:
            kids.append(node("Item_" + item, rect((0.5, 0), (x, y), (460, 112)),
                             [image("ui/buttons/tab_on", sliced=True, raycast=True), {"type": "Button"},
                              {"type": "SettingItem", "detailType": item}],
                             [node("Label", rect(stretch=True), [text("", 34, True)])]))
    return kids


def slider(name, y, controller):
    return node(name, rect((0, 0), (620, y), (520, 70)),
                [image(color=[0, 0, 0, 0], raycast=True), {"type": "Slider", "fillRect": "Track/Fill",
                                                            "handleRect": "Handle", "value": 1},
                 {"type": controller}],
                [node("Track", rect((0.5, 0.5), (0, 0), (520, 24)), [image("ui/buttons/tab_off", sliced=True)],
                      [node("Fill", {"anchorMin": [0, 0], "anchorMax": [1, 1], "size": [0, 0]},
                            [image("ui/buttons/btn_green", sliced=True)])]),
                 node("Handle", rect((1, 0.5), (0, 0), (64, 64)), [image("ui/icons/rice", preserve=True)])])


def switch(name, pos):
    return node(name, rect((0, 0), pos, (420, 100)),
                [image("ui/buttons/btn_green", sliced=True, raycast=True), {"type": "Button"},
                 {"type": "ToggleSwitchController", "button": "Knob", "inactiveBackground": "Off"},
                 {"type": "NotificationSwitch"}],
                [node("Off", rect(stretch=True), [image("ui/buttons/btn_gray", sliced=True)]),
                 node("Knob", rect((0.5, 0.5), (150, -4), (104, 88)), [image("ui/icons/rice", preserve=True)])])


for key, room_type, title in ROOMS:
    content = setting_content() if key == "setting" else None
    comps = [{"type": "HomeRoomStart"}] if key == "studio" else None
    write("room_" + key, [room(key, room_type, title, content, comps)])

# ----- the settings' screens ---------------------------------------------------------------------

detail = shut("SettingDetailShut", "SETTING_DETAIL", [
    panel((960, 1440), (0, -40), [
        title_bar("", 640, 0),
        close_x(),
        scroll_text("Body", (860, 1080), (0, -20),
                    ("ContentText", text("", 36, align="UpperLeft", wrap=True, spacing=1.35)), 2600),
        node("AbjMark", rect((1, 1), (-110, -110), (150, 165)), [image("ui/icons/abj_mark", preserve=True)],
             active=False),
        node("SupportLine", rect((0.5, 1), (0, -170), (860, 150)), [image("ui/buttons/tab_off", sliced=True)],
             [node("Text", {"anchorMin": [0, 0], "anchorMax": [1, 1], "size": [-50, -20]},
                   [text("", 32, True, wrap=True, spacing=1.2)])], active=False),
    ]),
], [{"type": "SettingDetailWindow"}])

policy = shut("ConfirmPolicyShut", "CONFIRM_POLICY", [
    panel((940, 1120), (0, 0), [
        title_bar("$$ui_agree_title", 700, 0),
        node("Text", rect((0.5, 0), (0, 260), (820, 300)), [text("$$ui_agree_text", 40, wrap=True, spacing=1.35)]),
        button("TosButton", "ui/buttons/tab_on", (620, 110), (0, 500), "$$title_tos", anchor=(0.5, 0),
               caption_color=INK, caption_size=38),
        button("PrivacyButton", "ui/buttons/tab_on", (620, 110), (0, 630), "$$title_privacy_policy",
               anchor=(0.5, 0), caption_color=INK, caption_size=38),
        button("AgreeButton", "ui/buttons/btn_red", (620, 140), (0, 820), "$$ui_agree", anchor=(0.5, 0)),
        button("DisagreeButton", "ui/buttons/btn_gray", (400, 110), (0, 980), "$$ui_disagree", anchor=(0.5, 0),
               caption_size=38),
    ]),
], [{"type": "ConfirmPolicyPanel"}])

name_panel = shut("ChangePlayerNameShut", "CHANGE_PLAYER_NAME", [
    panel((960, 1500), (0, -40), [
        title_bar("$$ui_name_title", 620, 0),
        close_x(),
        node("Preview", rect((0.5, 0), (0, 200), (860, 180)), [image("ui/buttons/tab_off", sliced=True),
                                                               text("", 40, True, spacing=1.1)]),
        node("NameField", rect((0.5, 0), (0, 385), (760, 120)),
             [image("ui/buttons/tab_on", sliced=True, raycast=True),
              {"type": "InputField", "characterLimit": 16, "textComponent": "Text", "placeholder": "Placeholder"}],
             [node("Text", {"anchorMin": [0, 0], "anchorMax": [1, 1], "size": [-40, 0]}, [text("", 46, True)]),
              node("Placeholder", {"anchorMin": [0, 0], "anchorMax": [1, 1], "size": [-40, 0]},
                   [text("$$ui_name_hint", 40, color="#a09080")])]),
        node("Checker", rect((0, 0), (-4000, 0), (4000, 100)), [text("", 46, True, "MiddleLeft")]),
        node("TitleSection", rect((0.5, 0), (0, 950), (900, 860)), None, [
            node("Heading", rect((0.5, 0), (0, 30), (400, 70)), [text("$$ui_honorific_title", 40, True)]),
            node("List", rect((0.5, 0), (0, 470), (860, 760)), [{"type": "RectMask"},
                                                                image(color=[0.23, 0.18, 0.16, 0.08], raycast=True),
                                                                {"type": "ScrollView", "content": "Viewport/Content"}],
                 [node("Viewport", rect(stretch=True), None,
                       [node("Content", {"anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0],
                                         "position": [14, 14], "size": [820, 100]}, None,
                             [node("Selection", rect((0, 0), (0, 0), (400, 96), pivot=(0, 0)),
                                   [image("ui/buttons/tab_off", sliced=True, color=[0.95, 0.76, 0.31, 0.55])])])])]),
        ]),
    ]),
], [{"type": "ChangePlayerNamePanel", "ngWordGenre": "samurai"}])

review = shut("AskReviewShut", "ASK_REVIEW", [
    panel((920, 900), (0, 0), [
        title_bar("$$ui_review_title", 620, 0),
        node("Text", rect((0.5, 0), (0, 230), (800, 240)), [text("$$ui_review_text", 40, wrap=True, spacing=1.3)]),
        button("ReviewButton", "ui/buttons/btn_red", (560, 130), (0, 430), "$$ui_review_yes", anchor=(0.5, 0)),
        button("LaterButton", "ui/buttons/btn_blue", (560, 120), (0, 580), "$$ui_review_later", anchor=(0.5, 0)),
        button("NeverButton", "ui/buttons/btn_gray", (560, 110), (0, 730), "$$ui_review_never", anchor=(0.5, 0),
               caption_size=38),
    ]),
], [{"type": "AskReviewPanel"}])

gift = shut("GiftCodeShut", "GIFT_CODE", [
    panel((920, 760), (0, 0), [
        title_bar("$$title_gift_code", 560, 0),
        node("ShutClose", rect((1, 0), (-10, 10), (110, 110), pivot=(0.5, 0.5)),
             [image("ui/buttons/btn_close", raycast=True), {"type": "Button"},
              {"type": "ShutCloseButton", "targetShutType": "GIFT_CODE"}]),
        node("Text", rect((0.5, 0), (0, 200), (800, 150)), [text("$$content_gift_code", 38, wrap=True, spacing=1.3)]),
        node("CodeField", rect((0.5, 0), (0, 400), (760, 120)),
             [image("ui/buttons/tab_on", sliced=True, raycast=True),
              {"type": "InputField", "characterLimit": 32, "textComponent": "Text"}],
             [node("Text", {"anchorMin": [0, 0], "anchorMax": [1, 1], "size": [-40, 0]}, [text("", 44, True)])]),
        button("SendButton", "ui/buttons/btn_red", (420, 130), (0, 580), "$$ui_gift_send", anchor=(0.5, 0)),
    ]),
], [{"type": "GiftCodeWindow"}])

write("setting_shuts", [detail, policy, name_panel, review, gift])
