// The built-in element text: one line per element 1 to 111, each followed by its isotope lines.
//
// Element line: symbol, number, standard atomic weight, valences (first = default), name, first
// ionisation energy (kJ/mol), Pauling electronegativity (0 = none), melting and boiling point
// (degrees Celsius), density (g/cm3), radius (pm), discovery. Isotope line: exact mass, abundance
// in percent, optional own symbol. Unknown values are 0.
//
// Sources:
//  - Standard atomic weights: IUPAC/CIAAW, Standard Atomic Weights (2021 table with the 2024 revisions
//    of Gd, Lu and Zr); for elements whose weight is an interval, the conventional value. Carbon keeps
//    the full-precision 12.0107. Elements without a standard atomic weight carry the mass number of a
//    long-lived isotope.
//  - Isotope masses: NIST, Atomic Weights and Isotopic Compositions with Relative Atomic Masses
//    (SRD 144, relative atomic masses of the AME2016 evaluation); the H, D, T, 12C and 13C lines keep
//    the earlier NIST values. Abundances: IUPAC, Isotopic Compositions of the Elements 2009 (as listed
//    by NIST), where older values were not revised, IUPAC 1997. Natural isotopes only; tantalum lists
//    181Ta alone (natural 180Ta is the isomer 180mTa, not the ground-state nuclide).
//  - Ionisation energies: NIST Atomic Spectra Database (converted at 96.485332 kJ/mol per eV).
//  - Electronegativities, melting and boiling points, discovery: Blue Obelisk Data Repository (release
//    10); densities: CRC Handbook of Chemistry and Physics, 80th ed. (gases as liquids at their boiling
//    point); radii: single-bond covalent radii of Cordero et al., Dalton Trans. 2008, 2832.
#include "hvutil/PeriodicTableData.h"

namespace hv::detail {

namespace {

// Holds the built-in element data as one constant string and hands it out, unparsed, as a
// read-only view. `LoadBuiltInTable` is the consumer named in the table's header: it has the text
// parsed into element records, from which symbols, masses, valences and isotopes are then looked
// up. Line order carries meaning, because an isotope line names no element and belongs to the
// nearest element line above it. Nothing here changes at run time, so there is no state to set up
// and no call that must come first.
constexpr char kElementText[] =
    R"elements(H      1   1.008      (1)	Hydrogen	1312	2.20	-259.14	-252.87	0.0708	31	1766 H. Cavendish
					1.0078250321	99.9885
					2.0141017780	0.0115  D
					3.0160492675	0	T
He     2   4.002602   (0)	Helium	2372.3	0	-272.2	-268.93	0.122	28	1895 P. J. Janssen, J. N. Lockyer
					3.0160293201	0.000134
					4.00260325413	99.999866
Li     3   6.94       (0,1)	Lithium	520.2	0.98	180.55	1342	0.534	128	1817 A. Arfvedson
					6.0151228874	7.59
					7.0160034366	92.41
Be     4   9.0121831  (2)	Beryllium	899.5	1.57	1287	2970	1.848	96	1797 L. N. Vauquelin
					9.012183065	100
B      5   10.81      (3)	Boron	800.6	2.04	2092	4002	2.34	84	1808 J. L. Gay-Lussac, L. J. Thenard
					10.01293695	19.9
					11.00930536	80.1
C      6   12.0107    (4)	Carbon	1086.5	2.55	3527	4000	2.267	71	Prehistoric
					12.0000000	98.93
					13.0033548378	1.07
N      7   14.007     (3)	Nitrogen	1402.3	3.04	-210	-195.81	0.808	71	1772 D. Rutherford
					14.00307400443	99.636
					15.00010889888	0.364
O      8   15.999     (2)	Oxygen	1313.9	3.44	-218.35	-182.96	1.14	66	1774 J. Priestley
					15.99491461957	99.757
					16.99913175650	0.038
					17.99915961286	0.205
F      9   18.998403162 (1)	Fluorine	1681	3.98	-219.6	-188	1.5	57	1886 H. F. Moissan
					18.99840316273	100
Ne     10  20.1797    (0)	Neon	2080.7	0	-248.6	-246.05	1.207	58	1898 W. Ramsay, M. W. Travers
					19.9924401762	90.48
					20.993846685	0.27
					21.991385114	9.25
Na     11  22.98976928 (0,1)	Sodium	495.8	0.93	98	883	0.971	166	1807 H. Davy
					22.9897692820	100
Mg     12  24.305     (2)	Magnesium	737.7	1.31	649	1107	1.738	141	1808 H. Davy
					23.985041697	78.99
					24.985836976	10.00
					25.982592968	11.01
Al     13  26.9815384 (3)	Aluminium	577.5	1.61	660.35	2467	2.6989	121	1825 H. C. Oersted
					26.98153853	100
Si     14  28.085     (4)	Silicon	786.5	1.90	1410	2357	2.33	111	1823 J. J. Berzelius
					27.97692653465	92.223
					28.97649466490	4.685
					29.973770136	3.092
P      15  30.973761998 (3,5)	Phosphorus	1011.8	2.19	44.15	280	1.82	107	1669 H. Brandt
					30.97376199842	100
S      16  32.06      (2,4,6)	Sulfur	999.6	2.58	119.05	444.67	2.07	105	Ancient
					31.9720711744	94.99
					32.9714589098	0.75
					33.967867004	4.25
					35.96708071	0.01
Cl     17  35.45      (1,3,5,7)	Chlorine	1251.2	3.16	-100.98	-33.97	1.56	102	1774 C. W. Scheele
					34.968852682	75.76
					36.965902602	24.24
Ar     18  39.95      (0)	Argon	1520.6	0	-189.2	-185.7	1.4	106	1894 W. Ramsay, Lord Rayleigh
					35.967545105	0.3336
					37.96273211	0.0629
					39.9623831237	99.6035
K      19  39.0983    (0,1)	Potassium	418.8	0.82	63.65	760	0.862	203	1807 H. Davy
					38.9637064864	93.2581
					39.963998166	0.0117
					40.9618252579	6.7302
Ca     20  40.078     (2)	Calcium	589.8	1.00	839	1484	1.55	176	1808 H. Davy
					39.962590863	96.941
					41.95861783	0.647
					42.95876644	0.135
					43.95548156	2.086
					45.9536890	0.004
					47.95252276	0.187
Sc     21  44.955907  ()	Scandium	633.1	1.36	1541	2836	2.989	170	1879 L. Nilson
					44.95590828	100
Ti     22  47.867     ()	Titanium	658.8	1.54	1662	3287	4.54	160	1791 W. Gregor
					45.95262772	8.25
					46.95175879	7.44
					47.94794198	73.72
					48.94786568	5.41
					49.94478689	5.18
V      23  50.9415    ()	Vanadium	650.9	1.63	1890	3377	6.11	153	1830 N. Sefstrom
					49.94715601	0.250
					50.94395704	99.750
Cr     24  51.9961    ()	Chromium	652.9	1.66	1857	2672	7.19	139	1797 L. N. Vauquelin
					49.94604183	4.345
					51.94050623	83.789
					52.94064815	9.501
					53.93887916	2.365
Mn     25  54.938043  ()	Manganese	717.3	1.55	1245	1962	7.33	139	1774 C. W. Scheele
					54.93804391	100
Fe     26  55.845     ()	Iron	762.5	1.83	1535	2750	7.874	132	Ancient
					53.93960899	5.845
					55.93493633	91.754
					56.93539284	2.119
					57.93327443	0.282
Co     27  58.933194  ()	Cobalt	760.4	1.88	1495	2870	8.9	126	1737 G. Brandt
					58.93319429	100
Ni     28  58.6934    ()	Nickel	737.1	1.91	1453	2732	8.902	124	1751 A. F. Cronstedt
					57.93534241	68.077
					59.93078588	26.223
					60.93105557	1.1399
					61.92834537	3.6346
					63.92796682	0.9255
Cu     29  63.546     ()	Copper	745.5	1.90	1083.45	2567	8.96	132	Ancient
					62.92959772	69.15
					64.92778970	30.85
Zn     30  65.38      ()	Zinc	906.4	1.65	419.58	907	7.133	122	1746 A. S. Marggraf
					63.92914201	49.17
					65.92603381	27.73
					66.92712775	4.04
					67.92484455	18.45
					69.9253192	0.61
Ga     31  69.723     (3)	Gallium	578.8	1.81	29.77	2205	5.904	122	1875 P. E. Lecoq de Boisbaudran
					68.9255735	60.108
					70.92470258	39.892
Ge     32  72.630     (4,2)	Germanium	762.2	2.01	938.35	2834	5.323	120	1886 C. A. Winkler
					69.92424875	20.57
					71.922075826	27.45
					72.923458956	7.75
					73.921177761	36.50
					75.921402726	7.73
As     33  74.921595  (3,5)	Arsenic	944.5	2.18	817	603	5.73	119	Ancient
					74.92159457	100
Se     34  78.971     (2,4,6)	Selenium	941	2.55	221	685	4.79	120	1817 J. J. Berzelius
					73.922475934	0.89
					75.919213704	9.37
					76.919914154	7.63
					77.91730928	23.77
					79.9165218	49.61
					81.9166995	8.73
Br     35  79.904     (1,3,5,7)	Bromine	1139.9	2.96	-7.2	58.7	3.12	120	1826 A. J. Balard
					78.9183376	50.69
					80.9162897	49.31
Kr     36  83.798     (0)	Krypton	1350.8	3.00	-157	-152.3	2.16	116	1898 W. Ramsay, M. W. Travers
					77.92036494	0.355
					79.91637808	2.286
					81.91348273	11.593
					82.91412716	11.500
					83.9114977282	56.987
					85.9106106269	17.279
Rb     37  85.4678    (0,1)	Rubidium	403	0.82	39.48	688	1.532	220	1861 R. Bunsen, G. Kirchhoff
					84.9117897379	72.17
					86.9091805310	27.83
Sr     38  87.62      (2)	Strontium	549.5	0.95	769	1382	2.54	195	1790 H. Davy
					83.9134191	0.56
					85.9092606	9.86
					86.9088775	7.00
					87.9056125	82.58
Y      39  88.905838  ()	Yttrium	599.9	1.22	1522	3338	4.469	190	1794 J. Gadolin
					88.9058403	100
Zr     40  91.222     ()	Zirconium	640.1	1.33	1855	4409	6.506	175	1789 M. H. Klaproth
					89.9046977	51.45
					90.9056396	11.22
					91.9050347	17.15
					93.9063108	17.38
					95.9082714	2.80
Nb     41  92.90637   ()	Niobium	652.1	1.6	2469	4742	8.57	164	1801 C. Hatchett
					92.9063730	100
Mo     42  95.95      ()	Molybdenum	684.3	2.16	2623	4639	10.22	154	1778 C. W. Scheele
					91.90680796	14.53
					93.90508490	9.15
					94.90583877	15.84
					95.90467612	16.67
					96.90601812	9.60
					97.90540482	24.39
					99.9074718	9.82
Tc     43  98         ()	Technetium	702.4	1.9	2204	4265	11.5	147	1937 C. Perrier, E. G. Segre
Ru     44  101.07     ()	Ruthenium	710.2	2.2	2337	4152	12.41	146	1844 K. Claus
					95.90759025	5.54
					97.9052868	1.87
					98.9059341	12.76
					99.9042143	12.60
					100.9055769	17.06
					101.9043441	31.55
					103.9054275	18.62
Rh     45  102.90549  ()	Rhodium	719.7	2.28	1963	3697	12.41	142	1803 W. H. Wollaston
					102.9054980	100
Pd     46  106.42     ()	Palladium	804.4	2.20	1552	2967	12.02	139	1803 W. H. Wollaston
					101.9056022	1.02
					103.9040305	11.14
					104.9050796	22.33
					105.9034804	27.33
					107.9038916	26.46
					109.90517220	11.72
Ag     47  107.8682   ()	Silver	731	1.93	961.95	2163	10.5	145	Ancient
					106.9050916	51.839
					108.9047553	48.161
Cd     48  112.414    ()	Cadmium	867.8	1.69	321.11	767	8.65	144	1817 F. Stromeyer
					105.9064599	1.25
					107.9041834	0.89
					109.90300661	12.49
					110.90418287	12.80
					111.90276287	24.13
					112.90440813	12.22
					113.90336509	28.73
					115.90476315	7.49
In     49  114.818    (3)	Indium	558.3	1.78	156.63	2077	7.31	142	1863 F. Reich, H. T. Richter
					112.90406184	4.29
					114.903878776	95.71
Sn     50  118.710    (4,2)	Tin	708.6	1.96	231.97	2603	7.31	139	Ancient
					111.90482387	0.97
					113.9027827	0.66
					114.903344699	0.34
					115.90174280	14.54
					116.90295398	7.68
					117.90160657	24.22
					118.90331117	8.59
					119.90220163	32.58
					121.9034438	4.63
					123.9052766	5.79
Sb     51  121.760    (3,5)	Antimony	830.6	2.05	630.76	1587	6.691	139	Ancient
					120.9038120	57.21
					122.9042132	42.79
Te     52  127.60     (2,4,6)	Tellurium	869.3	2.1	449.57	988	6.24	138	1782 F. J. Mueller von Reichenstein
					119.9040593	0.09
					121.9030435	2.55
					122.9042698	0.89
					123.9028171	4.74
					124.9044299	7.07
					125.9033109	18.84
					127.90446128	31.74
					129.906222748	34.08
I      53  126.90447  (1,3,5,7)	Iodine	1008.4	2.66	113.55	184.35	4.93	139	1811 B. Courtois
					126.9044719	100
Xe     54  131.293    (0)	Xenon	1170.3	2.6	-111.76	-108.05	3.52	140	1898 W. Ramsay, M. W. Travers
					123.9058920	0.0952
					125.9042983	0.0890
					127.9035310	1.9102
					128.9047808611	26.4006
					129.903509349	4.0710
					130.90508406	21.2324
					131.9041550856	26.9086
					133.90539466	10.4357
					135.907214484	8.8573
Cs     55  132.90545196 (0,1)	Caesium	375.7	0.79	28.39	671	1.873	244	1860 R. Bunsen, G. Kirchhoff
					132.9054519610	100
Ba     56  137.327    (2)	Barium	502.9	0.89	729	1805	3.5	215	1808 H. Davy
					129.9063207	0.106
					131.9050611	0.101
					133.90450818	2.417
					134.90568838	6.592
					135.90457573	7.854
					136.90582714	11.232
					137.90524700	71.698
La     57  138.90547  ()	Lanthanum	538.1	1.10	918	3464	6.145	207	1839 K. G. Mosander
					137.9071149	0.0888
					138.9063563	99.9112
Ce     58  140.116    ()	Cerium	534.4	1.12	798	3442	6.77	204	1803 J. J. Berzelius, W. Hisinger, M. H. Klaproth
					135.90712921	0.185
					137.905991	0.251
					139.9054431	88.450
					141.9092504	11.114
Pr     59  140.90766  ()	Praseodymium	528.1	1.13	931	3512	6.773	203	1885 C. Auer von Welsbach
					140.9076576	100
Nd     60  144.242    ()	Neodymium	533.1	1.14	1021	3074	7.008	201	1885 C. Auer von Welsbach
					141.9077290	27.152
					142.9098200	12.174
					143.9100930	23.798
					144.9125793	8.293
					145.9131226	17.189
					147.9168993	5.756
					149.9209022	5.638
Pm     61  145        ()	Promethium	538.6	0	1042	3000	7.264	199	1945 J. A. Marinsky, C. D. Coryell, L. E. Glendenin
Sm     62  150.36     ()	Samarium	544.5	1.17	1074	1794	7.52	198	1879 P. E. Lecoq de Boisbaudran
					143.9120065	3.07
					146.9149044	14.99
					147.9148292	11.24
					148.9171921	13.82
					149.9172829	7.38
					151.9197397	26.75
					153.9222169	22.75
Eu     63  151.964    ()	Europium	547.1	0	822	1527	5.244	198	1901 E. A. Demarcay
					150.9198578	47.81
					152.9212380	52.19
Gd     64  157.249    ()	Gadolinium	593.4	1.20	1312	3272	7.901	196	1880 J. C. G. de Marignac
					151.9197995	0.20
					153.9208741	2.18
					154.9226305	14.80
					155.9221312	20.47
					156.9239686	15.65
					157.9241123	24.84
					159.9270624	21.86
Tb     65  158.925354 ()	Terbium	565.8	0	1356	3227	8.23	194	1843 K. G. Mosander
					158.9253547	100
Dy     66  162.500    ()	Dysprosium	573	1.22	1412	2567	8.551	192	1886 P. E. Lecoq de Boisbaudran
					155.9242847	0.056
					157.9244159	0.095
					159.9252046	2.329
					160.9269405	18.889
					161.9268056	25.475
					162.9287383	24.896
					163.9291819	28.260
Ho     67  164.930329 ()	Holmium	581	1.23	1474	2695	8.795	192	1878 J. L. Soret, P. T. Cleve
					164.9303288	100
Er     68  167.259    ()	Erbium	589.3	1.24	1529	2867	9.066	189	1843 K. G. Mosander
					161.9287884	0.139
					163.9292088	1.601
					165.9302995	33.503
					166.9320546	22.869
					167.9323767	26.978
					169.9354702	14.910
Tm     69  168.934219 ()	Thulium	596.7	1.25	1545	1950	9.321	190	1879 P. T. Cleve
					168.9342179	100
Yb     70  173.045    ()	Ytterbium	603.4	0	819	1196	6.966	187	1878 J. C. G. de Marignac
					167.9338896	0.123
					169.9347664	2.982
					170.9363302	14.09
					171.9363859	21.68
					172.9382151	16.103
					173.9388664	32.026
					175.9425764	12.996
Lu     71  174.96669  ()	Lutetium	523.5	1.27	1663	3395	9.841	187	1907 C. Auer von Welsbach, G. Urbain
					174.9407752	97.401
					175.9426897	2.599
Hf     72  178.486    ()	Hafnium	658.5	1.3	2231	4602	13.31	175	1923 D. Coster, G. Hevesy
					173.9400461	0.16
					175.9414076	5.26
					176.9432277	18.60
					177.9437058	27.28
					178.9458232	13.62
					179.9465570	35.08
Ta     73  180.94788  ()	Tantalum	728.4	1.5	3020	5457	16.654	170	1802 A. G. Ekeberg
					180.9479958	99.988
W      74  183.84     ()	Tungsten	758.8	2.36	3422	5552	19.3	162	1783 C. W. Scheele
					179.9467108	0.12
					181.94820394	26.50
					182.95022275	14.31
					183.95093092	30.64
					185.9543628	28.43
Re     75  186.207    ()	Rhenium	755.8	1.9	3182	5597	21.02	151	1925 W. Noddack, I. Tacke, O. Berg
					184.9529545	37.40
					186.9557501	62.60
Os     76  190.23     ()	Osmium	814.2	2.2	3027	5027	22.57	144	1804 S. Tennant
					183.9524885	0.02
					185.9538350	1.59
					186.9557474	1.96
					187.9558352	13.24
					188.9581442	16.15
					189.9584437	26.26
					191.9614770	40.78
Ir     77  192.217    ()	Iridium	865.2	2.20	2447	4427	22.42	141	1804 S. Tennant
					190.9605893	37.3
					192.9629216	62.7
Pt     78  195.084    ()	Platinum	864.4	2.28	1768.95	3827	21.45	136	1735 A. de Ulloa
					189.9599297	0.012
					191.9610387	0.782
					193.9626809	32.86
					194.9647917	33.78
					195.96495209	25.21
					197.9678949	7.356
Au     79  196.966570 ()	Gold	890.1	2.54	1064.43	2857	19.3	136	Ancient
					196.96656879	100
Hg     80  200.592    ()	Mercury	1007.1	2.00	-38.84	356.73	13.546	132	Ancient
					195.9658326	0.15
					197.96676860	9.97
					198.96828064	16.87
					199.96832659	23.10
					200.97030284	13.18
					201.97064340	29.86
					203.97349398	6.87
Tl     81  204.38     (1,3)	Thallium	589.4	1.62	304	1473	11.85	145	1861 W. Crookes
					202.9723446	29.52
					204.9744278	70.48
Pb     82  207.2      (4,2)	Lead	715.6	2.33	327.5	1750	11.35	146	Ancient
					203.9730440	1.4
					205.9744657	24.1
					206.9758973	22.1
					207.9766525	52.4
Bi     83  208.98040  (3,5)	Bismuth	702.9	2.02	271.44	1564	9.747	148	Ancient
					208.9803991	100
Po     84  209        (2,4,6)	Polonium	811.8	2.0	254	0	9.32	140	1898 M. Sklodowska-Curie, P. Curie
At     85  210        (1,3,5,7)	Astatine	0	2.2	302	337	0	150	1940 D. R. Corson, K. R. McKenzie, E. Segre
Rn     86  222        (0)	Radon	1037.1	0	-71	-61.75	0	150	1898 E. Dorn
Fr     87  223        (0,1)	Francium	393	0.7	27	677	0	260	1939 M. Perey
Ra     88  226        (2)	Radium	509.3	0.9	700	1140	0	221	1898 M. Sklodowska-Curie, P. Curie
Ac     89  227        ()	Actinium	498.8	1.1	1051	3197	0	215	1899 A. L. Debierne
Th     90  232.0377   ()	Thorium	608.5	1.3	1755	4787	11.72	206	1828 J. J. Berzelius
					232.0380558	100
Pa     91  231.03588  ()	Protactinium	568.3	1.5	1572	4027	15.37	200	1913 K. Fajans, O. H. Goehring
					231.0358842	100
U      92  238.02891  ()	Uranium	597.6	1.38	1135	4134	18.95	196	1789 M. H. Klaproth
					234.0409523	0.0054
					235.0439301	0.7204
					238.0507884	99.2742
Np     93  237        ()	Neptunium	604.5	1.36	639	3902	20.25	190	1940 E. M. McMillan, P. Abelson
Pu     94  244        ()	Plutonium	581.4	1.28	640	3232	19.84	187	1940 G. T. Seaborg, E. M. McMillan, J. W. Kennedy, A. C. Wahl
Am     95  243        ()	Americium	576.4	1.3	1176	2607	13.67	180	1945 G. T. Seaborg, L. O. Morgan, R. A. James, A. Ghiorso
Cm     96  247        ()	Curium	578.1	1.3	1347	3110	13.51	169	1944 G. T. Seaborg, R. A. James, A. Ghiorso
Bk     97  247        ()	Berkelium	598	1.3	985	710	14	0	1949 G. T. Seaborg, A. Ghiorso, S. G. Thompson
Cf     98  251        ()	Californium	606.1	1.3	899	900	0	0	1950 G. T. Seaborg, A. Ghiorso, S. G. Thompson
Es     99  252        ()	Einsteinium	619.4	1.3	857	0	0	0	1952 G. T. Seaborg et al.
Fm     100 257        ()	Fermium	627.2	1.3	1527	0	0	0	1953 G. T. Seaborg et al.
Md     101 258        ()	Mendelevium	634.9	1.3	827	0	0	0	1955 G. T. Seaborg, A. Ghiorso, B. G. Harvey, G. R. Choppin, S. G. Thompson
No     102 259        ()	Nobelium	641.6	1.3	827	0	0	0	1958 G. N. Flerov, A. Ghiorso et al.
Lr     103 266        ()	Lawrencium	472.8	0	1627	0	0	0	1961 A. Ghiorso, T. Sikkeland, A. E. Larsh, R. M. Latimer
Rf     104 267        ()	Rutherfordium	578.9	0	0	0	0
Db     105 268        ()	Dubnium	0	0	0	0	0
Sg     106 269        ()	Seaborgium	0	0	0	0	0	0	1974 A. Ghiorso et al.
Bh     107 270        ()	Bohrium	0	0	0	0	0	0	1981 P. Armbruster, G. Muenzenberg et al.
Hs     108 269        ()	Hassium	0	0	0	0	0	0	1984 P. Armbruster, G. Muenzenberg et al.
Mt     109 278        ()	Meitnerium	0	0	0	0	0	0	1982 P. Armbruster, G. Muenzenberg et al.
Ds     110 281        ()	Darmstadtium	0	0	0	0	0	0	1994 S. Hofmann, V. Ninov, F. P. Hessberger, P. Armbruster, H. Folger, G. Muenzenberg, H. J. Schoett et al.
Rg     111 282        ()	Roentgenium	0	0	0	0	0	0	1994 S. Hofmann, V. Ninov, F. P. Hessberger, P. Armbruster, H. Folger, G. Muenzenberg et al.)elements";

} // namespace

// Returns a view and copies nothing: the characters live in a constant array with static storage,
// so the view stays valid for the whole run and the caller has nothing to free. The array is
// initialised at compile time, which makes the call usable even from constructors of global
// objects, whatever order they run in. Every call gives the same pointer and length.
std::string_view BuiltInElementText() {
    // `sizeof` counts the literal's terminating zero, and the `- 1` keeps that byte out of the
    // view; a text of three characters has `sizeof` 4 and gives length 3. This holds only while
    // `kElementText` is an array: declared as a pointer, `sizeof` would yield the pointer's size,
    // and on a 64-bit build the view would shrink to 7 characters. Passing the length also spares
    // a scan for the terminator. The view ends right after the last discovery entry, with no
    // closing line break, so a reader must accept end of text as the end of a line.
    return std::string_view(kElementText, sizeof kElementText - 1);
}

} // namespace hv::detail
