# Table templates: the columns of a new table. "LIST_HASH" 1 indexes the "LIST" templates by table code;
# each template is a 24-byte header and one 36-byte entry per column (little-endian). Captions and
# definition names are items of list 522, record and table names items of list 523.

# Index entries: template id, table code as its four characters.
[data LIST_HASH 1]
u16 8   chars STRC
u16 4   chars cMSR
u16 5   chars cMSG
u16 32  chars cCRT
u16 33  chars cINR
u16 34  chars GRUP
u16 6   chars cEle
u16 7   chars cATT
u16 10  chars cBDL
u16 11  chars cBDA
u16 9   chars cRFE
u16 14  chars cBDS
u16 15  chars cANG
u16 22  chars cPIB
u16 23  chars cELC

# STRC: Substructure
[data LIST 8]
# record size (32 and 16 bit), column counts, number count, ordered flag, reserved
i32 68  i16 68 2 2 0  u8 1 0
# table name, record name (list and item), reserved
u16 523 16 523 1 0
# right edge, offset, size, display; field id, value format, type; flag, default; caption, name
i16 72 0 64 1  code pnam TEXT tCdT  i32 0  i32 0  u16 522 1 522 1
i16 144 64 4 1  code pMOD ST3D ST3D  i32 0  i32 0  u16 522 2 522 3

# cMSR: Measurement
[data LIST 4]
# record size (32 and 16 bit), column counts, number count, ordered flag, reserved
i32 14  i16 14 4 4 0  u8 1 0
# table name, record name (list and item), reserved
u16 523 17 523 2 0
# right edge, offset, size, display; field id, value format, type; flag, default; caption, name
i16 72 0 4 1  code pAMS tMAI tMAI  i32 0  i32 -2  u16 522 4 522 4
i16 144 4 4 -2  code pAct fixd tTX#  i32 1  fixed 1.0  u16 522 5 522 6
i16 216 8 4 -2  code pOpt fixd tTX#  i32 1  fixed 1.0  u16 522 7 522 8
i16 288 12 2 -1  code pQUL shor tQLT  i32 0  i32 4  u16 522 9 522 9

# cMSG: Message
[data LIST 5]
# record size (32 and 16 bit), column counts, number count, ordered flag, reserved
i32 259  i16 259 2 2 0  u8 0 0
# table name, record name (list and item), reserved
u16 523 18 523 3 0
# right edge, offset, size, display; field id, value format, type; flag, default; caption, name
i16 72 0 255 1  code pMSG TEXT TEXT  i32 0  i32 0  u16 522 10 522 10
i16 144 255 4 1  code pAMS tMAI tMAI  i32 0  i32 -2  u16 522 4 522 4

# cCRT: Cartesian Coordinates
[data LIST 32]
# record size (32 and 16 bit), column counts, number count, ordered flag, reserved
i32 16  i16 16 4 4 0  u8 1 0
# table name, record name (list and item), reserved
u16 523 19 523 4 0
# right edge, offset, size, display; field id, value format, type; flag, default; caption, name
i16 72 0 4 1  code pAtm tMAI tMAI  i32 0  i32 -2  u16 522 11 522 11
i16 144 4 4 -2  code pXCo fixd tTX#  i32 1  fixed 1.0  u16 522 12 522 13
i16 216 8 4 -2  code pYCo fixd tTX#  i32 1  fixed 1.0  u16 522 14 522 15
i16 288 12 4 -2  code pZCo fixd tTX#  i32 1  fixed 1.0  u16 522 16 522 17

# cINR: Internal Coordinates
[data LIST 33]
# record size (32 and 16 bit), column counts, number count, ordered flag, reserved
i32 30  i16 30 8 8 0  u8 1 0
# table name, record name (list and item), reserved
u16 523 20 523 5 0
# right edge, offset, size, display; field id, value format, type; flag, default; caption, name
i16 72 0 4 1  code pAtm tMAI tMAI  i32 0  i32 -2  u16 522 11 522 11
i16 144 4 4 1  code pPA1 tMAI tMAI  i32 0  i32 -2  u16 522 18 522 19
i16 216 8 4 -2  code pPDi fixd tTX#  i32 1  fixed 1.0  u16 522 20 522 20
i16 288 12 4 1  code pPA2 tMAI tMAI  i32 0  i32 -2  u16 522 21 522 22
i16 360 16 4 -2  code pPN1 fixd tTX#  i32 1  fixed 1.0  u16 522 23 522 23
i16 432 20 4 1  code pPA3 tMAI tMAI  i32 0  i32 -2  u16 522 24 522 25
i16 504 24 4 -2  code pPN2 fixd tTX#  i32 1  fixed 1.0  u16 522 26 522 27
i16 576 28 2 1  code pPTy shor tAGT  i32 0  i32 0  u16 522 28 522 29

# GRUP: Group
[data LIST 34]
# record size (32 and 16 bit), column counts, number count, ordered flag, reserved
i32 78  i16 78 4 4 0  u8 1 0
# table name, record name (list and item), reserved
u16 523 21 523 6 0
# right edge, offset, size, display; field id, value format, type; flag, default; caption, name
i16 72 0 64 1  code pnam TEXT tCdT  i32 0  i32 0  u16 522 1 522 1
i16 144 64 4 -2  code pRFI fixd tTX#  i32 1  fixed 1.0  u16 522 30 522 31
i16 216 68 6 1  code flcl cRGB cRGB  i32 0  i32 0  u16 522 32 522 32
i16 288 74 4 1  code pAMS tMAI tMAI  i32 0  i32 -2  u16 522 4 522 4

# cEle: Element
[data LIST 6]
# record size (32 and 16 bit), column counts, number count, ordered flag, reserved
i32 16  i16 16 4 4 0  u8 1 0
# table name, record name (list and item), reserved
u16 523 22 523 7 0
# right edge, offset, size, display; field id, value format, type; flag, default; caption, name
i16 72 0 4 1  code pEle tSym tSym  i32 0  i32 0  u16 522 33 522 34
i16 144 4 4 -2  code pCov fixd tTX#  i32 1  fixed 1.0  u16 522 35 522 36
i16 216 8 2 1  code flpt shor tPAT  i32 0  i32 0  u16 522 37 522 37
i16 288 10 6 1  code flcl cRGB cRGB  i32 0  i32 0  u16 522 32 522 32

# cATT: Atom Type
[data LIST 7]
# record size (32 and 16 bit), column counts, number count, ordered flag, reserved
i32 107  i16 107 13 13 0  u8 1 0
# table name, record name (list and item), reserved
u16 523 23 523 8 0
# right edge, offset, size, display; field id, value format, type; flag, default; caption, name
i16 72 0 64 1  code pnam TEXT tCdT  i32 0  i32 0  u16 522 1 522 1
i16 144 64 4 1  code pEle tSym tSym  i32 0  i32 0  u16 522 33 522 34
i16 216 68 4 -2  code pVDW fixd tTX#  i32 1  fixed 1.0  u16 522 38 522 39
i16 288 72 4 -2  code pAT# fixd tTX#  i32 1  fixed 1.0  u16 522 40 522 41
i16 360 76 4 -2  code "pQ  " fixd tTX#  i32 1  fixed 1.0  u16 522 42 522 43
i16 432 80 4 -2  code pMRS fixd tTX#  i32 1  fixed 1.0  u16 522 44 522 45
i16 504 84 4 1  code pREC tATI tATI  i32 0  i32 0  u16 522 46 522 47
i16 576 88 2 1  code pGEO shor tGEO  i32 0  i32 0  u16 522 48 522 48
i16 648 90 4 -2  code p#2B fixd tTX#  i32 1  fixed 1.0  u16 522 49 522 50
i16 720 94 4 -2  code p#3B fixd tTX#  i32 1  fixed 1.0  u16 522 51 522 52
i16 792 98 4 -2  code p#DB fixd tTX#  i32 1  fixed 1.0  u16 522 53 522 54
i16 864 102 1 1  code pBDO tSDB tBDO  i32 0  i32 0  u16 522 55 522 55
i16 936 103 4 1  code pBDT tATI tATI  i32 0  i32 0  u16 522 56 522 57

# cBDL: Bond Length
[data LIST 10]
# record size (32 and 16 bit), column counts, number count, ordered flag, reserved
i32 14  i16 14 4 4 2  u8 1 0
# table name, record name (list and item), reserved
u16 523 24 523 9 0
# right edge, offset, size, display; field id, value format, type; flag, default; caption, name
i16 72 0 4 1  code pAtN tAT# tAT#  i32 0  i32 -1  u16 522 58 522 59
i16 144 4 4 -2  code leng fixd tTX#  i32 1  fixed 1.0  u16 522 60 522 61
i16 216 8 2 -1  code pQUL shor tQLT  i32 0  i32 4  u16 522 9 522 9
i16 288 10 4 -2  code pRFI fixd tTX#  i32 1  fixed 1.0  u16 522 30 522 31

# cBDA: Bond Angle
[data LIST 11]
# record size (32 and 16 bit), column counts, number count, ordered flag, reserved
i32 14  i16 14 4 4 3  u8 1 0
# table name, record name (list and item), reserved
u16 523 25 523 10 0
# right edge, offset, size, display; field id, value format, type; flag, default; caption, name
i16 72 0 4 1  code pAtN tAT# tAT#  i32 0  i32 -1  u16 522 29 522 59
i16 144 4 4 -2  code pBA0 fixd tTX#  i32 1  fixed 181.0  u16 522 23 522 62
i16 216 8 2 -1  code pQUL shor tQLT  i32 0  i32 4  u16 522 9 522 9
i16 288 10 4 -2  code pRFI fixd tTX#  i32 1  fixed 1.0  u16 522 30 522 31

# cRFE: Reference
[data LIST 9]
# record size (32 and 16 bit), column counts, number count, ordered flag, reserved
i32 259  i16 259 2 2 1  u8 1 0
# table name, record name (list and item), reserved
u16 523 26 523 11 0
# right edge, offset, size, display; field id, value format, type; flag, default; caption, name
i16 72 0 4 -2  code pRFI fixd tTX#  i32 1  fixed 1.0  u16 522 30 522 31
i16 144 4 255 1  code pRFE TEXT TEXT  i32 0  i32 0  u16 522 63 522 63

# cBDS: Bond Stretching Parameter
[data LIST 14]
# record size (32 and 16 bit), column counts, number count, ordered flag, reserved
i32 22  i16 22 6 6 2  u8 1 0
# table name, record name (list and item), reserved
u16 523 27 523 12 0
# right edge, offset, size, display; field id, value format, type; flag, default; caption, name
i16 72 0 4 1  code pAtN tAT# tAT#  i32 0  i32 -1  u16 522 58 522 59
i16 144 4 4 -2  code pFRC fixd tTX#  i32 1  fixed 1.0  u16 522 64 522 65
i16 216 8 4 -2  code leng fixd tTX#  i32 1  fixed 1.0  u16 522 60 522 61
i16 288 12 4 -2  code pBDD fixd tTX#  i32 1  fixed 1.0  u16 522 66 522 67
i16 360 16 2 -1  code pQUL shor tQLT  i32 0  i32 4  u16 522 9 522 9
i16 432 18 4 -2  code pRFI fixd tTX#  i32 1  fixed 1.0  u16 522 30 522 31

# cANG: Angle Bending Parameter
[data LIST 15]
# record size (32 and 16 bit), column counts, number count, ordered flag, reserved
i32 26  i16 26 7 7 3  u8 1 0
# table name, record name (list and item), reserved
u16 523 28 523 13 0
# right edge, offset, size, display; field id, value format, type; flag, default; caption, name
i16 72 0 4 1  code pAtN tAT# tAT#  i32 0  i32 -1  u16 522 29 522 59
i16 144 4 4 -2  code pFRC fixd tTX#  i32 1  fixed 1.0  u16 522 68 522 65
i16 216 8 4 -2  code pBA0 fixd tTX#  i32 1  fixed 181.0  u16 522 23 522 62
i16 288 12 4 -2  code pBA1 fixd tTX#  i32 1  fixed 181.0  u16 522 69 522 70
i16 360 16 4 -2  code pBA2 fixd tTX#  i32 1  fixed 181.0  u16 522 71 522 72
i16 432 20 2 -1  code pQUL shor tQLT  i32 0  i32 4  u16 522 9 522 9
i16 504 22 4 -2  code pRFI fixd tTX#  i32 1  fixed 1.0  u16 522 30 522 31

# cPIB: Conjugated Pisystem Bond
[data LIST 22]
# record size (32 and 16 bit), column counts, number count, ordered flag, reserved
i32 18  i16 18 5 5 2  u8 1 0
# table name, record name (list and item), reserved
u16 523 29 523 14 0
# right edge, offset, size, display; field id, value format, type; flag, default; caption, name
i16 72 0 4 1  code pAtN tAT# tAT#  i32 0  i32 -1  u16 522 58 522 59
i16 144 4 4 -2  code pDFC fixd tTX#  i32 1  fixed 1.0  u16 522 73 522 74
i16 216 8 4 -2  code pDLN fixd tTX#  i32 1  fixed 1.0  u16 522 75 522 76
i16 288 12 2 -1  code pQUL shor tQLT  i32 0  i32 4  u16 522 9 522 9
i16 360 14 4 -2  code pRFI fixd tTX#  i32 1  fixed 1.0  u16 522 30 522 31

# cELC: Electronegativity Adjustment
[data LIST 23]
# record size (32 and 16 bit), column counts, number count, ordered flag, reserved
i32 14  i16 14 4 4 3  u8 1 1
# table name, record name (list and item), reserved
u16 523 30 523 15 0
# right edge, offset, size, display; field id, value format, type; flag, default; caption, name
i16 72 0 4 1  code pAtN tAT# tAT#  i32 0  i32 -1  u16 522 59 522 59
i16 144 4 4 -2  code pJLN fixd tTX#  i32 1  fixed 1.0  u16 522 75 522 77
i16 216 8 2 -1  code pQUL shor tQLT  i32 0  i32 4  u16 522 9 522 9
i16 288 10 4 -2  code pRFI fixd tTX#  i32 1  fixed 1.0  u16 522 30 522 31
