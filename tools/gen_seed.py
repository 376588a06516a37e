#!/usr/bin/python3
"""Writes resources/seed.sql: the lookup rows delivered with a new database.

Run by hand after changing a row:  /usr/bin/python3 tools/gen_seed.py
The title texts that the program's rules recognise are built from their
parts (kashida runs counted), then checked against those rules before
anything is written.
"""
import os
import sys

K = "\u0640"  # kashida

EMPTY_TITLE = K * 13
DEVELOPMENT_TITLE = "( التط" + K * 6 + "وير التكنولوج" + K * 7 + "ي )"
LAB_KEEPER_TITLE = "( أمين معم" + K * 25 + "ل  )"
ADMIN_TITLE = "( الإداري" + K * 53 + "ون )"

# List titles in the order the office prints its lists: management first,
# then the inspectors, the development unit, laboratories, administrators.
TITLES = [
    (0, EMPTY_TITLE),
    (1, "( مديرو العموم ومديرو الإدارات )"),
    (2, "( وكيل المديرية ووكيل الإدارة )"),
    (3, "( رئيس قسم التعليم الفني التجاري )"),
    (4, "( مسئولو التنسيق بالإدارة )"),
    (5, "( موجهو الحاسب الآلي )"),
    (6, "( موجهو المواد التجارية )"),
    (7, "( موجهو اللغات )"),
    (8, "( موجهو التربية الرياضية )"),
    (9, DEVELOPMENT_TITLE),
    (10, LAB_KEEPER_TITLE),
    (11, ADMIN_TITLE),
]

KINDS = [(1, "ذكر"), (2, "أنثى")]

JOBS = [
    "لا يوجد",
    "مدير عام", "وكيل مديرية", "مدير إدارة", "وكيل إدارة", "مدير مدرسة",
    "وكيل مدرسة", "ناظر مدرسة", "رئيس قسم", "موجه عام", "موجه أول",
    "موجه", "موجه مواد تجارية", "موجه حاسب آلي", "موجه لغة عربية",
    "موجه لغة إنجليزية", "موجه لغة فرنسية", "موجه تربية رياضية",
    "معلم خبير", "كبير معلمين", "معلم أول أ", "معلم أول", "معلم",
    "معلم مساعد", "معلم محاسبة", "معلم حاسب آلي", "معلم اقتصاد",
    "معلم إحصاء", "معلم سكرتارية", "معلم آلة كاتبة", "معلم تسويق",
    "معلم تأمين", "معلم قانون تجاري", "معلم لغة عربية",
    "معلم لغة إنجليزية", "معلم لغة فرنسية", "معلم تربية رياضية",
    "معلم تربية دينية", "معلم دراسات اجتماعية", "معلم رياضيات",
    "معلم علوم", "معلم تربية فنية", "أخصائي اجتماعي", "أخصائي نفسي",
    "أخصائي مكتبات", "أخصائي تكنولوجيا التعليم", "أخصائي صحافة وإعلام",
    "أخصائي أنشطة", "أخصائي تطوير", "منسق التطوير التكنولوجي",
    "مشرف معامل", "أمين معمل", "أمين معمل حاسب آلي", "مسئول تدريب",
    "مسئول جودة", "عضو وحدة التدريب والجودة", "رئيس وحدة التدريب والجودة",
    "مسئول شئون الطلبة", "مسئول الأنشطة الطلابية",
    "مسئول امتحانات", "رئيس لجنة النظام والمراقبة",
    "ملاحظ امتحانات", "مراقب أول", "رئيس كنترول", "عضو كنترول",
    # 65..71: the jobs offered under the administrators' title
    "إداري", "أمين مخزن", "سكرتير", "كاتب", "محاسب",
    "مسئول شئون العاملين", "أمين خزينة",
    # 72..: jobs outside the exam lists, kept so old records still show
    "عامل خدمات معاونة", "سائق", "حارس", "عامل تليفون", "ساعي",
    "مراجع", "فني صيانة", "فني معامل", "ممرض", "طبيب مدرسي",
    "مسئول أمن", "عامل مطبعة",
]
JOBS += ["وظيفة أخرى - بند %d" % n for n in range(len(JOBS), 101)]

TEACHER_STEPS = ["مساعد", "", "أول", "أول أ", "خبير"]
SPECIALISTS = ["اجتماعي", "نفسي", "مكتبات", "صحافة", "تكنولوجيا"]
CADRE = ["إداري (خارج الكادر)"]
CADRE += [("معلم " + s).strip() for s in TEACHER_STEPS] + ["كبير معلمين"]
for sp in SPECIALISTS:
    CADRE += [" ".join(w for w in ("أخصائي", sp, s) if w) for s in TEACHER_STEPS]
    CADRE += ["كبير أخصائيين (%s)" % sp]
CADRE += ["موجه", "موجه أول", "موجه عام", "رئيس قسم", "وكيل مدرسة",
          "مدير مدرسة", "وكيل إدارة", "مدير إدارة", "مدير عام", "وكيل وزارة"]

GRADES = ["الممتازة", "العالية", "مدير عام", "الأولى", "الثانية",
          "الثالثة", "الرابعة", "الخامسة", "السادسة"]

SUBJECTS = ["محاسبة", "حاسب آلي", "لغة عربية", "لغة إنجليزية", "لغة فرنسية",
            "تربية رياضية", "اقتصاد", "إحصاء", "سكرتارية", "تسويق", "تأمين",
            "قانون تجاري", "رياضيات", "دراسات اجتماعية", "تربية دينية",
            "مواد تجارية"]

DIRECTORATE = ("مديرية التربية والتعليم بالجيزة - التعليم الفني التجاري",
               "الجيزة", "الجيزة - الدقي", "شارع التحرير", "0233352140",
               "2026 / 2027")


def two_piece(title, first, second):
    i = title.find(first)
    return i >= 0 and title.find(second, i + len(first)) >= 0


def check():
    marks = ["تطـ", "تنسيق", "وكيل", "رئيس", "مدير"]
    texts = [t for _, t in TITLES]
    assert len(set(texts)) == len(texts)
    assert len(EMPTY_TITLE) == 13 and len(DEVELOPMENT_TITLE) == 35
    assert len(LAB_KEEPER_TITLE) == 39 and len(ADMIN_TITLE) == 66
    assert all(any(m in t for t in texts) for m in marks)
    rows = [
        lambda t: two_piece(t, "موج", "حا") or two_piece(t, "موج", "تج"),
        lambda t: two_piece(t, "موج", "لغ") or two_piece(t, "موج", "ترب"),
    ] + [lambda t, m=m: m in t for m in ["رئيس", "مدير", "تنسيق", "وكيل"]]
    for row in rows:
        assert any(row(t) for t in texts)
    for t in (DEVELOPMENT_TITLE, LAB_KEEPER_TITLE, ADMIN_TITLE, EMPTY_TITLE):
        assert not any(row(t) for row in rows[:2]) and not any(m in t for m in marks[1:])
    assert "تطـ" in DEVELOPMENT_TITLE
    assert JOBS[65] == "إداري" and JOBS[71] == "أمين خزينة"
    assert len(JOBS) == 101 and len(set(JOBS)) == 101
    assert len(CADRE) == 47 and len(set(CADRE)) == 47
    for t in texts + JOBS + CADRE + GRADES + SUBJECTS + list(DIRECTORATE):
        assert "'" not in t and t == t.strip()


def rows(table, cols, values):
    out = []
    for v in values:
        vals = ", ".join(str(x) if isinstance(x, int) else "'%s'" % x for x in v)
        out.append("INSERT INTO %s (%s) VALUES (%s);" % (table, ", ".join(cols), vals))
    return out


def main():
    check()
    lines = ["-- Lookup rows delivered with a new database. Made by tools/gen_seed.py.", ""]
    lines += rows("REP", ["Repeat"], [(0,)]) + [""]
    lines += rows("SchoolDa", ["Edara", "SchoolMoaftha", "SchoolMadena", "SchoolAdress",
                               "SchoolTel", "Year"], [DIRECTORATE]) + [""]
    lines += rows("TheKind", ["No", "TheKind"], KINDS) + [""]
    lines += rows("TopTitel", ["Num", "Titel"], TITLES) + [""]
    lines += rows("JopS", ["NjopS", "NamejopS"], list(enumerate(JOBS))) + [""]
    lines += rows("JKader", ["KAS", "Kader"], list(enumerate(CADRE))) + [""]
    lines += rows("Daraga", ["ND", "Draga"], list(enumerate(GRADES, 1))) + [""]
    lines += rows("Mada1", ["NameS", "NameT"], list(enumerate(SUBJECTS, 1)))
    here = os.path.dirname(os.path.abspath(__file__))
    target = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "resources", "seed.sql")
    with open(target, "w", encoding="utf-8", newline="\n") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
