$MDL  REV  1 0101251200
$MOL
$HDR
rgroup file
  Veranth 01022512002D

$END HDR
$CTAB
  2  1  0  0  0  0  0  0  0  0999 V2000
    0.0000    0.0000    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0
    1.5000    0.0000    0.0000 R#  0  0  0  0  0  0  0  0  0  0  0  0
  1  2  1  0
M  RGP  1   2   2
M  LOG  1   2   0   0 >0
M  END
$END CTAB
$RGP
  2
$CTAB
  1  0  0  0  0  0  0  0  0  0999 V2000
    0.0000    0.0000    0.0000 Cl  0  0  0  0  0  0  0  0  0  0  0  0
M  APO  1   1   1
M  END
$END CTAB
$END RGP
$END MOL
