"""The comic titles: cast, settings and the twelve panels of each.

Each panel: setting, effect, the characters on stage (cast key, expression, pose, x, options), the
comic's own line in the main balloon ("/" breaks a column) spoken by the first character, and an
optional second balloon (text, index of its speaker).
"""

C = dict  # short alias for specs

SAMURAI_CAST = {
    "kacho": C(species="human", hair="topknot", outfit="suit", cloth="#5a6a8a", tie="#c2413f", hair_col="#3a2a22"),
    "shinjin": C(species="human", hair="spiky", outfit="suit", cloth="#34447a", tie="#4aa0d8", hair_col="#5a3a26"),
    "ninja": C(species="human", hair="bob", outfit="suit", cloth="#6a4a8a", tie="#f4cf4a", hair_col="#2a2230", skin="#ffe2c8"),
    "shacho": C(species="human", hair="topknot", beard=True, outfit="kimono", cloth="#8a3a3a", hakama="#4a3a5a", hair_col="#b8b0a8"),
}

NEKO_CAST = {
    "mike": C(species="cat", fur="#fff6ea", hat="detective", outfit="coat", cloth="#c8a070", tail="#e89a4a", legs="#8a6a4a"),
    "bull": C(species="dog", hat="police", outfit="suit", cloth="#2e3f7a", tie="#f4cf4a", fur="#d8b48a", paw="#d8b48a"),
    "client": C(species="human", hair="long", outfit="dress", cloth="#e07a9a", hair_col="#6a3a2a"),
    "uoya": C(species="human", hair="short", outfit="apron", cloth="#4a8ac0", hair_col="#2a2a2a", legs="#3a3a4a", glasses=False),
}

SPACE_CAST = {
    "tako": C(species="alien", toque=True, outfit="apron", skin="#b48ae6", cloth="#ffffff", apron="#f4a0b0"),
    "pico": C(species="robot", outfit="apron", metal="#f0c86a", apron="#9ad8f5"),
    "host": C(species="human", hair="bob", outfit="spacesuit", cloth="#f4f0e4", hair_col="#e0895a", legs="#d8dce8"),
}

KAPPA_CAST = {
    "kappei": C(species="kappa", outfit="uniform", cloth="#ffffff", legs="#ffffff", hand="#8fd06a", number="1", belt="#3a66c4"),
    "kantoku": C(species="human", hair="cap", cap_col="#3a66c4", cap_mark="K", beard=True, hair_col="#c8c0b8",
                 outfit="uniform", cloth="#ffffff", legs="#ffffff", number="30", num_col="#3a66c4"),
    "manager": C(species="human", hair="bob", outfit="tshirt", cloth="#f4a04a", hair_col="#3a2a22", legs="#3a66c4", print="#ffffff"),
    "rival": C(species="human", hair="cap", cap_col="#c2413f", cap_mark="R", outfit="uniform", cloth="#e8e0d0",
               legs="#e8e0d0", number="4", num_col="#c2413f", belt="#c2413f"),
}

OBAKE_CAST = {
    "ooya": C(species="ghost", hair="long", outfit="kimono", cloth="#e8eef8", hair_col="#2a2a3a"),
    "tenant": C(species="human", hair="short", glasses=True, outfit="tshirt", cloth="#6ab04a", hair_col="#3a2a22", legs="#4a5a7a"),
    "kasa": C(species="umbrella", paper="#e86a5a"),
}

ROBO_CAST = {
    "papa": C(species="robot", tie="#d84a4a", metal="#9fc0d8"),
    "kid": C(species="human", hair="spiky", outfit="tshirt", cloth="#f4cf4a", print="#e86a5a", hair_col="#3a2a22", legs="#4a6ab0"),
    "baba": C(species="human", hair="bun", glasses=True, outfit="dress", cloth="#8a7ac0", hair_col="#d8d4d0"),
    "mama": C(species="human", hair="bob", outfit="apron", cloth="#e07a9a", hair_col="#6a3a2a", legs="#5a5a6a"),
}


def P(bg, chars, line, side="R", sub=None, fx=None, bold=None, sub2=None):
    # a shouted line starts in bold
    if bold is None:
        bold = 1 if "！" in line else 0
    return dict(bg=bg, chars=chars, line=line, side=side, sub=sub, sub2=sub2, fx=fx, bold=bold)


def ch(key, expr, pose, x, **opt):
    return (key, expr, pose, x, opt)


TITLES = [
    dict(key="samurai", prefix="samurai", cast=SAMURAI_CAST, panels=[
        P("office", [ch("kacho", "angry", "point", 200, hold="sword")], "この企画書、/斬り捨てて/くれるわ！", "R", fx="speed"),
        P("office", [ch("shinjin", "worried", "hold", 160, hold="papers"), ch("kacho", "serious", "hip", 400, flip=True)],
          "拙者、本日より/お世話に/なりまする", "L", sub=("うむ", 1)),
        P("meeting", [ch("ninja", "smug", "think", 270, s=1.6, y=760, hold="phone")], "会議室は/煙玉で/予約済みです", "R"),
        P("meeting", [ch("shacho", "happy", "hold", 250, s=1.5, hold="teacup")], "今期の目標は/天下統一/じゃ", "R", fx="flash"),
        P("office", [ch("kacho", "shock", "shrug", 270, s=2.1, y=930)], "パソコンが/刀で/動かぬ…", "L", fx="speed"),
        P("office", [ch("shinjin", "happy", "up", 280, hold="papers")], "コピー百枚、/気合いで/刷りました！", "R", fx="sparkle"),
        P("office", [ch("kacho", "sad", "down", 150), ch("shinjin", "shock", "shrug", 400, flip=True)],
          "残業代は/米で/払う", "L", sub=("えっ", 1)),
        P("office", [ch("ninja", "angry", "point", 230)], "ハンコは/手裏剣で/押さないで", "R"),
        P("meeting", [ch("shacho", "sleepy", "down", 260, s=1.5)], "朝礼は/あと三時間/じゃ", "R"),
        P("office", [ch("shinjin", "cry", "down", 270, s=1.7, y=780)], "名刺を/斬って/しまいました", "L", fx="gloom"),
        P("office", [ch("kacho", "love", "hold", 260, s=1.5, hold="flower")], "定時で/帰れる日が/来るとは", "R", fx="hearts"),
        P("meeting", [ch("shacho", "laugh", "up", 150), ch("kacho", "happy", "up", 390, flip=True), ch("ninja", "happy", "wave", 270, s=1.0, y=716)],
          "皆の者、/ボーナス/じゃ！", "R", fx="flash", sub=("やった", 1), sub2=("現金？", 2)),
        P("office", [ch("ninja", "happy", "wave", 260, s=1.5)], "有給の申請、/巻物で/出しました", "L"),
        P("meeting", [ch("kacho", "serious", "think", 250, s=1.5)], "会議の結論は/明日の会議で/決める", "R"),
        P("office", [ch("shinjin", "happy", "hold", 170, hold="papers"), ch("kacho", "shock", "down", 400, flip=True)],
          "社長の似顔絵、/描いて/きました", "L", sub=("誰が", 1)),
        P("meeting", [ch("shacho", "angry", "point", 220, s=1.4)], "昇降機は/馬より/遅いのか！", "R", fx="speed"),
    ]),
    dict(key="nekotan", prefix="nekotan", cast=NEKO_CAST, panels=[
        P("agency", [ch("mike", "smug", "hold", 250, s=1.5, hold="magnifier")], "犯人は/この中に/いるニャ", "R"),
        P("street", [ch("bull", "angry", "point", 220)], "またお前か、/ねこ探偵！", "R", fx="speed"),
        P("agency", [ch("mike", "sleepy", "down", 270, s=1.4)], "証拠の上で/寝ると/落ち着くニャ", "L"),
        P("agency", [ch("client", "sad", "down", 270, s=1.5)], "うちの/金魚が/消えたんです", "R", fx="gloom"),
        P("street", [ch("uoya", "shock", "hold", 260, s=1.5, hold="fish")], "わしは/何も/知らん！", "L", fx="speed"),
        P("agency", [ch("mike", "shock", "hold", 270, s=2.1, y=920, hold="magnifier")], "この足跡…/肉球/だニャ", "R"),
        P("street", [ch("bull", "happy", "hip", 170), ch("mike", "smug", "down", 410, flip=True, s=1.1)],
          "事件は/本官が/解決した！", "L", sub=("ニャ", 1)),
        P("agency", [ch("mike", "love", "hold", 260, s=1.5, hold="fish")], "報酬は/マグロで/頼むニャ", "R", fx="hearts"),
        P("agency", [ch("mike", "serious", "think", 250, s=1.5)], "この事件、/三回寝れば/解けるニャ", "R"),
        P("agency", [ch("client", "happy", "wave", 280)], "ありがとう、/探偵さん！", "L", fx="sparkle"),
        P("street", [ch("mike", "cry", "down", 270, s=1.6, y=760)], "犯人は…/わがはい/だったニャ", "R", fx="gloom"),
        P("street", [ch("bull", "shock", "shrug", 170), ch("mike", "happy", "wave", 400, flip=True, s=1.1)],
          "署長が/猫に/なってる！", "L", fx="speed"),
        P("street", [ch("uoya", "smug", "hold", 260, s=1.5, hold="fish")], "今日のおすすめは/新鮮な/証拠だよ", "R"),
        P("street", [ch("mike", "happy", "up", 270, s=1.4)], "夜の町は/わがはいの/庭だニャ", "L", fx="sparkle"),
        P("agency", [ch("bull", "sad", "down", 270, s=1.5)], "本官、/猫アレルギー/なんです", "R", fx="gloom"),
        P("agency", [ch("client", "shock", "shrug", 170), ch("mike", "sleepy", "down", 410, flip=True, s=1.1)],
          "探偵さん、/依頼の途中で/寝ないで！", "L", sub=("ぐう", 1)),
    ]),
    dict(key="uchuryori", prefix="uchuryori", cast=SPACE_CAST, panels=[
        P("studio", [ch("host", "happy", "wave", 260, s=1.5)], "宇宙料理ショー、/始まり/ますよ！", "R", fx="sparkle"),
        P("studio", [ch("tako", "laugh", "hold", 240, s=1.4, hold="pan")], "今日は/無重力/オムレツだ", "R"),
        P("galley", [ch("pico", "shock", "up", 270)], "タマゴが/飛んで/いきました", "L", fx="float"),
        P("studio", [ch("tako", "angry", "point", 220, s=1.4)], "塩を/ブラックホールに/入れたのは誰だ", "R", fx="speed"),
        P("studio", [ch("host", "smile", "hold", 260, s=1.5, hold="ladle")], "火星の/おばあちゃんの/味ですね", "L"),
        P("galley", [ch("pico", "sad", "down", 270, s=1.4)], "ボクは/味見が/できません", "R", fx="gloom"),
        P("galley", [ch("tako", "love", "hold", 260, s=1.4, hold="ladle")], "このスープ、/三光年/煮込んだ", "L", fx="hearts"),
        P("studio", [ch("host", "shock", "shrug", 270, s=2.1, y=930)], "カメラが/月まで/流されました", "R", fx="float"),
        P("studio", [ch("pico", "happy", "hold", 170, hold="ladle"), ch("tako", "smile", "down", 400, flip=True)],
          "隠し味は/流れ星/です", "L", sub=("ほう", 1)),
        P("galley", [ch("tako", "sleepy", "down", 270, s=1.4)], "発酵に/一万年/かかる", "R"),
        P("studio", [ch("host", "cry", "up", 170), ch("pico", "shock", "shrug", 400, flip=True)],
          "放送事故/です！", "L", sub=("ピー", 1), fx="speed"),
        P("studio", [ch("tako", "laugh", "up", 140), ch("host", "happy", "wave", 400, flip=True), ch("pico", "happy", "up", 270, s=1.0, y=716)],
          "来週は/土星の輪で/焼き肉！", "R", fx="flash", sub=("わーい", 1), sub2=("ピピッ", 2)),
        P("studio", [ch("host", "serious", "hold", 260, s=1.5, hold="phone")], "視聴者の/九割が/宇宙人です", "L"),
        P("galley", [ch("tako", "shock", "shrug", 270, s=2.1, y=930)], "たこ焼きだけは/作れん！", "R", fx="speed"),
        P("studio", [ch("pico", "angry", "fist", 260, s=1.4)], "ボクのネジを/隠し味に/しないで", "L"),
        P("studio", [ch("host", "happy", "hold", 170, hold="ladle"), ch("tako", "laugh", "down", 400, flip=True)],
          "隕石の/天ぷら、/いただきます", "R", sub=("うまい", 1), fx="sparkle"),
    ]),
    dict(key="kappa", prefix="kappa", cast=KAPPA_CAST, panels=[
        P("field", [ch("kappei", "angry", "fist", 250, s=1.5, hold="ball")], "オレの/魔球を/受けてみろ", "R", fx="speed"),
        P("dugout", [ch("kantoku", "angry", "point", 220, s=1.4)], "皿が/乾いとる/ぞ！", "R"),
        P("field", [ch("manager", "happy", "hold", 270, s=1.5, hold="bottle")], "お水、/持って/きました！", "L", fx="sparkle"),
        P("dugout", [ch("kappei", "shock", "shrug", 270, s=1.6, y=770)], "キュウリが/ないと/投げられない", "R", fx="speed"),
        P("field", [ch("rival", "smug", "hold", 250, s=1.5, hold="bat")], "川まで/打ち返して/やるぜ", "L"),
        P("dugout", [ch("kappei", "cry", "down", 270, s=1.5)], "日焼けで/甲羅が/痛い", "R", fx="gloom"),
        P("dugout", [ch("kantoku", "sleepy", "down", 260, s=1.4)], "監督は/九回まで/寝る", "L"),
        P("field", [ch("manager", "shock", "hold", 270, s=1.5, hold="camera")], "相手チーム、/全員/カッパです！", "R", fx="speed"),
        P("field", [ch("kappei", "love", "hold", 260, s=1.5, hold="cucumber")], "勝ったら/キュウリ/食べ放題", "L", fx="hearts"),
        P("field", [ch("rival", "shock", "shrug", 270, s=2.1, y=930)], "球が/泳いで/いった！", "R", fx="speed"),
        P("field", [ch("kappei", "happy", "up", 170, hold="ball"), ch("manager", "happy", "wave", 400, flip=True)],
          "全国大会の/池で/待ってろ", "R", fx="flash"),
        P("dugout", [ch("kantoku", "cry", "hip", 260, s=1.5)], "わしの/若い頃に/そっくりじゃ", "L"),
        P("field", [ch("manager", "serious", "hold", 260, s=1.5, hold="camera")], "今日の相手、/キュウリが/嫌いだって", "L"),
        P("dugout", [ch("kappei", "sleepy", "down", 270, s=1.5)], "皿が/ぬるま湯で/ねむい", "R"),
        P("field", [ch("rival", "angry", "point", 220, s=1.4, hold="bat")], "その皿、/反則じゃ/ないのか！", "R", fx="speed"),
        P("dugout", [ch("kantoku", "happy", "hip", 170), ch("kappei", "shock", "shrug", 400, flip=True)],
          "明日から/川で/千本ノックだ", "L", sub=("えっ", 1)),
    ]),
    dict(key="obake", prefix="obake", cast=OBAKE_CAST, panels=[
        P("apartment", [ch("ooya", "smile", "hold", 250, s=1.5)], "家賃は/悲鳴で/結構よ", "R"),
        P("apartment", [ch("tenant", "shock", "shrug", 270, s=2.1, y=930)], "この部屋、/事故物件/ですか？", "L", fx="speed"),
        P("apartment", [ch("kasa", "happy", "wave", 260, s=1.4)], "しょうゆ、/貸して/ください", "R"),
        P("apartment_night", [ch("ooya", "sad", "down", 270, s=1.5)], "最近、/誰も驚いて/くれないの", "L", fx="gloom"),
        P("apartment_night", [ch("tenant", "sleepy", "down", 270, s=1.5)], "夜中の/三時に/起こさないで", "R"),
        P("apartment", [ch("kasa", "cry", "down", 270, s=1.5)], "雨の日/だけ/モテる", "L", fx="gloom"),
        P("apartment", [ch("ooya", "angry", "point", 220, s=1.4)], "壁を/すり抜けるのは/禁止です", "R", fx="speed"),
        P("apartment", [ch("tenant", "happy", "hold", 260, s=1.5, hold="teacup")], "おばけのお茶、/ひんやり/してる", "L"),
        P("apartment_night", [ch("kasa", "shock", "down", 270, s=1.5)], "骨が/一本/折れた", "R", fx="speed"),
        P("apartment", [ch("ooya", "love", "hold", 260, s=1.5, hold="flower")], "新しい住人さん、/生きてて/素敵", "L", fx="hearts"),
        P("apartment_night", [ch("tenant", "scared", "shrug", 170), ch("ooya", "smile", "down", 400, flip=True)],
          "大家さん、/足が/ないです", "L", sub=("あるわよ", 1)),
        P("apartment_night", [ch("ooya", "laugh", "up", 140), ch("tenant", "happy", "up", 400, flip=True), ch("kasa", "laugh", "wave", 270, s=0.9, y=716)],
          "今夜は/肝だめし/パーティー！", "R", fx="sparkle", sub=("こわい", 1), sub2=("ばあ", 2)),
        P("apartment", [ch("tenant", "calm", "hold", 260, s=1.5, hold="teacup")], "引っ越して/三日で/慣れました", "R"),
        P("apartment", [ch("kasa", "angry", "wave", 260, s=1.4)], "傘立ての/相部屋は/お断り！", "L", fx="speed"),
        P("apartment_night", [ch("ooya", "shock", "shrug", 270, s=2.1, y=930)], "お塩は/まかないで/ちょうだい", "R"),
        P("apartment", [ch("tenant", "happy", "hold", 170), ch("ooya", "love", "down", 400, flip=True)],
          "家賃、/ちゃんと怖がって/払います", "L", sub=("うれしい", 1), fx="hearts"),
    ]),
    dict(key="robo", prefix="robo", cast=ROBO_CAST, panels=[
        P("living", [ch("papa", "happy", "wave", 250, s=1.4)], "タダイマ/帰宅/シマシタ", "R"),
        P("living", [ch("kid", "laugh", "hold", 270, s=1.5, hold="camera")], "パパ、/今の/もう一回！", "L", fx="sparkle"),
        P("living", [ch("baba", "angry", "point", 220, s=1.4)], "靴を/脱ぎなさい、/ロボット！", "R", fx="speed"),
        P("living", [ch("papa", "shock", "shrug", 270, s=1.5, y=760)], "足ガ/取レ/マシタ", "L", fx="speed"),
        P("kitchen", [ch("mama", "smile", "hold", 170, hold="ladle"), ch("papa", "happy", "down", 400, flip=True)],
          "ごはん、/できた/わよ", "L", sub=("充電シマス", 1)),
        P("kitchen", [ch("papa", "sad", "down", 270, s=1.4)], "オ風呂ハ/危険/デス", "R", fx="gloom"),
        P("living", [ch("baba", "smug", "hold", 260, s=1.5, hold="teacup")], "わたしに/口ごたえは/百年早い", "L"),
        P("kitchen", [ch("kid", "shock", "shrug", 270, s=2.1, y=930)], "パパが/冷蔵庫と/結婚する！", "R", fx="speed"),
        P("kitchen", [ch("papa", "love", "hold", 260, s=1.4, hold="flower")], "電子レンジサン、/キレイ/デス", "L", fx="hearts"),
        P("living", [ch("baba", "happy", "up", 170), ch("papa", "cry", "down", 400, flip=True)],
          "将棋で/勝ったよ", "L", sub=("計算外", 1), fx="sparkle"),
        P("living", [ch("papa", "angry", "fist", 260, s=1.5)], "反抗期/モード/起動", "R", fx="speed"),
        P("living", [ch("mama", "happy", "wave", 115), ch("papa", "happy", "up", 285, s=1.2, y=690), ch("kid", "laugh", "hold", 440, flip=True, hold="camera")],
          "家族写真、/はい/チーズ！", "R", fx="flash", sub=("ピース", 0), sub2=("撮るよ", 2)),
        P("living", [ch("kid", "smug", "hold", 260, s=1.5, hold="remote")], "パパの/リモコン、/見つけた", "L"),
        P("living", [ch("papa", "sleepy", "down", 270, s=1.4)], "充電中/話シカケ/ナイデ", "R"),
        P("kitchen", [ch("mama", "angry", "point", 220, s=1.4)], "洗濯機に/入らないで！", "R", fx="speed"),
        P("living", [ch("baba", "happy", "hold", 170, hold="teacup"), ch("papa", "shock", "shrug", 400, flip=True)],
          "おじいさんも/昔は/ロボだったよ", "L", sub=("エラー", 1)),
    ]),
    dict(key="samurai-B", prefix="samuraib", cast=SAMURAI_CAST, panels=[
        P("office_night", [ch("kacho", "sleepy", "down", 250, s=1.5)], "終電は/もう/ないぞ", "R"),
        P("office_night", [ch("shinjin", "cry", "down", 270, s=1.5)], "提灯の/油が/切れました", "L", fx="gloom"),
        P("office_night", [ch("ninja", "smug", "hold", 260, s=1.5, hold="papers")], "夜食の/おにぎり、/忍ばせました", "R"),
        P("meeting_night", [ch("kacho", "angry", "point", 220, s=1.4, hold="sword")], "報告書は/夜明けまでに/出せ", "R", fx="speed"),
        P("office_night", [ch("shinjin", "sleepy", "down", 270, s=1.6, y=760)], "まぶたが/刀より/重い", "L"),
        P("office_night", [ch("shacho", "shock", "shrug", 270, s=1.5)], "まだ/おったのか！", "R", fx="speed"),
        P("office_night", [ch("kacho", "happy", "up", 260, s=1.4)], "仕事が/終わった…/夢か", "L", fx="sparkle"),
        P("office_night", [ch("ninja", "angry", "point", 230, s=1.4)], "電気代は/誰が/払うの", "R"),
        P("office_night", [ch("shinjin", "shock", "shrug", 170), ch("kacho", "sleepy", "down", 400, flip=True)],
          "もう/朝です、/殿！", "L", sub=("むにゃ", 1), fx="speed"),
        P("office_night", [ch("kacho", "sad", "down", 270, s=1.5)], "家の鍵を/会社に/置いてきた", "R", fx="gloom"),
        P("office_night", [ch("shacho", "love", "hold", 260, s=1.5, hold="teacup")], "月が/きれい/じゃのう", "L", fx="hearts"),
        P("office_night", [ch("shacho", "laugh", "up", 140), ch("kacho", "happy", "up", 400, flip=True), ch("shinjin", "laugh", "wave", 270, s=1.0, y=716)],
          "今夜は/会社に/泊まるぞ！", "R", fx="flash", sub=("御意", 1), sub2=("えー", 2)),
        P("office_night", [ch("ninja", "sleepy", "down", 270, s=1.5)], "忍びの者も/夜は/眠い", "L"),
        P("office_night", [ch("kacho", "shock", "shrug", 270, s=2.1, y=930)], "複写機が/朝まで/止まらぬ", "R", fx="speed"),
        P("meeting_night", [ch("shinjin", "happy", "hold", 260, s=1.5, hold="papers")], "始発まで/あと/五時間です", "L"),
        P("office_night", [ch("shacho", "angry", "point", 170), ch("kacho", "sleepy", "down", 400, flip=True)],
          "寝るなら/家で/寝よ！", "R", sub=("ぐう", 1)),
    ]),
]
