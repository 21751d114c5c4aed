# Error messages ("ESTR"): one entry per error number, and the generic message "ZERO" used for codes without
# an entry of their own. Texts start with a lower-case letter and have no closing full stop, because they are
# shown inside alert sentences ("Sorry, ^0.").
[text ESTR]
ZERO an unexpected error has occurred

1 an error has occured
2 the system cannot find the file specified
3 the system cannot find the path specified
4 the system cannot open the file
5 access is denied
6 the handle is invalid
7 the storage control blocks were destroyed
8 not enough storage is available to process this command
9 the storage control block address is invalid
10 the environment is incorrect
11 an attempt was made to load a program with an incorrect format
12 the access code is invalid
13 the data is invalid
14 not enough storage is available to complete this operation
15 the system cannot find the drive specified
16 the directory cannot be removed
17 the system cannot move the file to a different disk drive
18 there are no more files
19 the media is write protected
20 the system cannot find the device specified
21 the device is not ready
22 the device does not recognize the command
23 data error (cyclic redundancy check)
24 the program issued a command but the command length is incorrect
25 the drive cannot locate a specific area or track on the disk
26 the specified disk or diskette cannot be accessed
27 the drive cannot find the sector requested
28 the printer is out of paper
29 the system cannot write to the specified device
30 the system cannot read from the specified device
31 a device attached to the system is not functioning
32 the process cannot access the file because it is being used by another process
33 the process cannot access the file because another process has locked a portion of the file
34 the wrong diskette is in the drive
36 too many files opened for sharing
38 this file is damaged
39 the disk is full

50 the request is not supported
51 the remote computer is not available
52 you were not connected because a duplicate name exists on the network
53 the network path was not found
54 the network is busy
55 the specified network resource or device is no longer available
56 the network BIOS command limit has been reached
57 a network adapter hardware error occurred
58 the specified server cannot perform the requested operation
59 an unexpected network error occurred
60 the remote adapter is not compatible
61 the printer queue is full
62 space to store the file waiting to be printed is not available on the server
63 your file waiting to be printed was deleted
64 the specified network name is no longer available
65 network access is denied
66 the network resource type is not correct
67 the network name cannot be found
68 the name limit for the local computer network adapter card was exceeded
69 the network BIOS session limit was exceeded
70 the remote server has been paused or is in the process of being started
71 no more connections can be made to this remote computer at this time because there are already as many connections as the computer can accept
72 the specified printer or disk device has been paused
80 the file exists
82 the directory or file cannot be created
83 fail on INT 24
84 storage to process this request is not available
85 the local device name is already in use
86 the specified network password is not correct
87 a Windows error has occurred (87)
88 a write fault occurred on the network
89 the system cannot start another process at this time

100 cannot create another system semaphore
101 the exclusive semaphore is owned by another process
102 the semaphore is set and cannot be closed
103 the semaphore cannot be set again
104 cannot request exclusive semaphores at interrupt time
105 the previous ownership of this semaphore has ended
106 insert the diskette for the drive
107 the program stopped because an alternate diskette was not inserted
108 the disk is in use or locked by another process
109 the pipe has been ended
110 the system cannot open the device or file specified
111 the file name is too long
112 there is not enough space on the disk
113 no more internal file identifiers are available
114 the target internal file identifier is incorrect
117 the IOCTL call made by the application program is not correct
118 the verify-on-write switch parameter value is not correct
119 the system does not support the command requested
120 an application was asked to do something that it did not know how to do
121 the semaphore timeout period has expired
122 the data area passed to a system call is too small
123 the filename, directory name, or volume label syntax is incorrect
124 the system call level is not correct
125 the disk has no volume label
126 the specified module could not be found
127 the specified procedure could not be found
128 there are no child processes to wait for
129 the application cannot be run in Win32 mode
130 an attempt was made to use a file handle to an open disk partition for an operation other than raw disk I/O
131 an attempt was made to move the file pointer before the beginning of the file
132 the file pointer cannot be set on the specified device or file
133 a JOIN or SUBST command cannot be used for a drive that contains previously joined drives
134 an attempt was made to use a JOIN or SUBST command on a drive that has already been joined
135 an attempt was made to use a JOIN or SUBST command on a drive that has already been substituted
136 the system tried to delete the JOIN of a drive that is not joined
137 the system tried to delete the substitution of a drive that is not substituted
138 the system tried to join a drive to a directory on a joined drive
139 the system tried to substitute a drive to a directory on a substituted drive
140 the system tried to join a drive to a directory on a substituted drive
141 the system tried to SUBST a drive to a directory on a joined drive
142 the system cannot perform a JOIN or SUBST at this time
143 the system cannot join or substitute a drive to or for a directory on the same drive
144 the directory is not a subdirectory of the root directory
145 the directory is not empty
146 the path specified is being used in a substitute
147 not enough resources are available to process this command
148 the path specified cannot be used at this time
149 an attempt was made to join or substitute a drive for which a directory on the drive is the target of a previous substitute
150 system trace information was not specified in your CONFIG.SYS file, or tracing is disallowed
151 the number of specified semaphore events for DosMuxSemWait is not correct
152 the DosMuxSemWait call did not execute; too many semaphores are already set
153 the DosMuxSemWait list is not correct
154 the volume label you entered exceeds the label character limit of the target file system
155 cannot create another thread
156 the recipient process has refused the signal
157 the segment is already discarded and cannot be locked
158 the segment is already unlocked
159 the address for the thread ID is not correct
160 one or more arguments are not correct
161 the specified path is invalid
162 a signal is already pending
164 no more threads can be created in the system
167 unable to lock a region of a file
170 the requested resource is in use
173 a lock request was not outstanding for the supplied cancel region
174 the file system does not support atomic changes to the lock type
180 the system detected a segment number that was not correct
182 the operating system cannot run this application program
183 cannot create a file when that file already exists
186 the flag passed is not correct
187 the specified system semaphore name was not found
188 the operating system cannot run this application program
189 the operating system cannot run this application program
190 the operating system cannot run this application program
191 the application cannot be run in Win32 mode
192 the operating system cannot run this application program
193 the application is not a valid Win32 application
194 the operating system cannot run this application program
195 the operating system cannot run this application program
196 the operating system cannot run this application program
197 the operating system is not presently configured to run this application
198 the operating system cannot run this application program
199 the operating system cannot run this application program
200 the code segment cannot be greater than or equal to 64K
201 the operating system cannot run this application program
202 the operating system cannot run this application program
203 the system could not find the environment option that was entered
205 no process in the command subtree has a signal handler
206 the filename or extension is too long
207 the ring 2 stack is in use
208 the global filename characters, * or ?, are entered incorrectly or too many global filename characters are specified
209 the signal being posted is not correct
210 the signal handler cannot be set
212 the segment is locked and cannot be reallocated
214 too many dynamic-link modules are attached to this program or dynamic-link module
215 calls to LoadModule cannot be nested
230 the pipe state is invalid
231 all pipe instances are busy
232 the pipe is being closed
233 no process is on the other end of the pipe
234 more data is available
240 the session was canceled
254 the specified extended attribute name was invalid
255 the extended attributes are inconsistent
259 no more data is available
266 the copy functions cannot be used
267 the directory name is invalid
275 the extended attributes did not fit in the buffer
276 the extended attribute file on the mounted file system is corrupt
277 the extended attribute table file is full
278 the specified extended attribute handle is invalid
282 the mounted file system does not support extended attributes
288 an attempt was made to release a mutex not owned by the caller
298 too many posts were made to a semaphore
317 the system cannot find message text for the message number in the message file
487 an attempt was made to access an invalid address
534 the arithmetic result exceeded 32 bits
535 there is a process on the other end of the pipe
536 waiting for a process to open the other end of the pipe

994 access to the extended attribute was denied
995 the I/O operation has been aborted because of either a thread exit or an application request
996 the overlapped I/O event is not in a signaled state
997 an overlapped I/O operation is in progress
998 invalid access to memory location
999 error performing inpage operation
1001 recursion too deep; the stack overflowed
1002 the window cannot act on the sent message
1003 cannot complete this function
1004 invalid flags
1005 the volume does not contain a recognized file system. Please make sure that all required file system drivers are loaded and that the volume is not corrupted
1006 the volume for a file has been externally altered so that the opened file is no longer valid
1007 the requested operation cannot be performed in full-screen mode
1008 an attempt was made to reference a token that does not exist
1009 the configuration registry database is corrupt
1010 the configuration registry key is invalid
1011 the configuration registry key could not be opened
1012 the configuration registry key could not be read
1013 the configuration registry key could not be written
1014 one of the files in the registry database had to be recovered by use of a log or alternate copy. The recovery was successful
1015 the registry is corrupted. The structure of one of the files containing registry data is corrupted, or the system's memory image of the file is corrupted, or the file could not be recovered because the alternate copy or log was absent or corrupted
1016 an I/O operation initiated by the registry failed unrecoverably. The registry could not read in, or write out, or flush, one of the files that contain the system's image of the registry
1017 the system has attempted to load or restore a file into the registry, but the specified file is not in a registry file format
1018 an illegal operation was attempted on a registry key that has been marked for deletion
1019 the system could not allocate the required space in a registry log
1020 cannot create a symbolic link in a registry key that already has subkeys or values
1021 cannot create a stable subkey under a volatile parent key
1022 a notify change request is being completed and the information is not being returned in the caller's buffer. The caller now needs to enumerate the files to find the changes

1051 a stop control has been sent to a service that other running services are dependent on
1052 the requested control is not valid for this service
1053 the service did not respond to the start or control request in a timely fashion
1054 a thread could not be created for the service
1055 the service database is locked
1056 an instance of the service is already running
1057 the account name is invalid or does not exist, or the password is invalid for the account name specified
1058 the service cannot be started, either because it is disabled or because it has no enabled devices associated with it
1059 a circular service dependency was specified
1060 the specified service does not exist as an installed service
1061 the service cannot accept control messages at this time
1062 the service has not been started
1063 the service process could not connect to the service controller
1064 an exception occurred in the service when handling the control request
1065 the database specified does not exist
1066 the service has returned a service-specific error code
1067 the process terminated unexpectedly
1068 the dependency service or group failed to start
1069 the service did not start due to a logon failure
1070 after starting, the service hung in a start-pending state
1071 the specified service database lock is invalid
1072 the specified service has been marked for deletion
1073 the specified service already exists
1074 the system is currently running with the last-known-good configuration
1075 the dependency service does not exist or has been marked for deletion
1076 the current boot has already been accepted for use as the last-known-good control set
1077 no attempts to start the service have been made since the last boot
1078 the name is already in use as either a service name or a service display name

1100 the physical end of the tape has been reached
1101 a tape access reached a filemark
1102 the beginning of the tape or a partition was encountered
1103 a tape access reached the end of a set of files
1104 no more data is on the tape
1105 the tape could not be partitioned
1106 when accessing a new tape of a multivolume partition, the current block size is incorrect
1107 tape partition information could not be found when loading a tape
1108 unable to lock the media eject mechanism
1109 unable to unload the media
1110 the media in the drive may have changed
1111 the I/O bus was reset
1112 there is no media in the drive
1113 no mapping for the Unicode character exists in the target multi-byte code page
1114 a dynamic link library (DLL) initialization routine failed
1115 a system shutdown is in progress
1116 unable to abort the system shutdown because no shutdown was in progress
1117 the request could not be performed because of an I/O device error
1118 no serial device was successfully initialized. The serial driver will unload
1119 unable to open a device that was sharing an interrupt request (IRQ) with other devices. At least one other device that uses that IRQ was already opened
1120 a serial I/O operation was completed by another write to the serial port. (The IOCTL_SERIAL_XOFF_COUNTER reached zero.)
1121 a serial I/O operation completed because the timeout period expired. (The IOCTL_SERIAL_XOFF_COUNTER did not reach zero.)
1122 no ID address mark was found on the floppy disk
1123 mismatch between the floppy disk sector ID field and the floppy disk controller track address
1124 the floppy disk controller reported an error that is not recognized by the floppy disk driver
1125 the floppy disk controller returned inconsistent results in its registers
1126 while accessing the hard disk, a recalibrate operation failed, even after retries
1127 while accessing the hard disk, a disk operation failed even after retries
1128 while accessing the hard disk, a disk controller reset was needed, but even that failed
1129 the physical end of tape was encountered
1130 not enough server storage is available to process this command
1131 a potential deadlock condition has been detected
1132 the base address or the file offset specified does not have the proper alignment

1200 the specified device name is invalid
1201 the device is not currently connected but it is a remembered connection
1202 the local device name has a remembered connection to another network resource
1203 the network path was either typed incorrectly, does not exist, or the network provider is not currently available. Please try retyping the path or contact your network administrator
1204 the specified network provider name is invalid
1205 unable to open the network connection profile
1206 the network connection profile is corrupted
1207 cannot enumerate a noncontainer
1208 an extended error has occurred
1209 the format of the specified group name is invalid
1210 the format of the specified computer name is invalid
1211 the format of the specified event name is invalid
1212 the format of the specified domain name is invalid
1213 the format of the specified service name is invalid
1214 the format of the specified network name is invalid
1215 the format of the specified share name is invalid
1216 the format of the specified password is invalid
1217 the format of the specified message name is invalid
1218 the format of the specified message destination is invalid
1219 multiple connections to a server or shared resource by the same user, using more than one user name, are not allowed. Disconnect all previous connections to the server or shared resource and try again
1220 an attempt was made to establish a session to a network server, but there are already too many sessions established to that server
1221 the workgroup or domain name is already in use by another computer on the network
1222 the network is not present or not started

1300 not all privileges or groups referenced are assigned to the caller
1301 some mapping between account names and security IDs was not done
1302 no system quota limits are specifically set for this account
1303 no encryption key is available. A well-known encryption key was returned
1304 the password is too complex to be converted to a LAN Manager password. The LAN Manager password returned is a NULL string
1305 the revision level is unknown
1306 the two revision levels are incompatible
1307 this security ID may not be assigned as the owner of this object
1308 this security ID may not be assigned as the primary group of an object
1309 an attempt has been made to operate on an impersonation token by a thread that is not currently impersonating a client
1310 the group may not be disabled
1311 there are currently no logon servers available to service the logon request
1312 a specified logon session does not exist. It may already have been terminated
1313 a specified privilege does not exist
1314 a required privilege is not held by the client
1315 the name provided is not a properly formed account name
1316 the specified user already exists
1317 the specified user does not exist
1318 the specified group already exists
1319 the specified group does not exist
1320 either the specified user account is already a member of the specified group, or the specified group cannot be deleted because it contains a member
1321 the specified user account is not a member of the specified group account
1322 the last remaining administration account cannot be disabled or deleted
1323 unable to update the password. The value provided as the current password is incorrect
1324 unable to update the password. The value provided for the new password contains values that are not allowed in passwords
1325 unable to update the password. The value provided for the new password does not meet the length, complexity, or history requirement of the domain
1326 logon failure: unknown user name or bad password
1327 logon failure: user account restriction. Possible reasons are blank passwords not allowed, logon hour restrictions, or a policy restriction has been enforced
1328 logon failure: account logon time restriction violation
1329 logon failure: user not allowed to log on to this computer
1330 logon failure: the specified account password has expired
1331 logon failure: account currently disabled
1332 no mapping between account names and security IDs was done
1333 too many local user identifiers (LUIDs) were requested at one time
1334 no more local user identifiers (LUIDs) are available
1335 the subauthority part of a security ID is invalid for this particular use
1336 the access control list (ACL) structure is invalid
1337 the security ID structure is invalid
1338 the security descriptor structure is invalid
1340 the inherited access control list (ACL) or access control entry (ACE) could not be built
1341 the server is currently disabled
1342 the server is currently enabled
1343 the value provided was an invalid value for an identifier authority
1344 no more memory is available for security information updates
1345 the specified attributes are invalid, or incompatible with the attributes for the group as a whole
1346 either a required impersonation level was not provided, or the provided impersonation level is invalid
1347 cannot open an anonymous level security token
1348 the validation information class requested was invalid
1349 the type of the token is inappropriate for its attempted use
1350 unable to perform a security operation on an object that has no associated security
1351 configuration information could not be read from the domain controller, either because the machine is unavailable, or access has been denied
1352 the security account manager (SAM) or local security authority (LSA) server was in the wrong state to perform the security operation
1353 the domain was in the wrong state to perform the security operation
1354 this operation is only allowed for the Primary Domain Controller of the domain
1355 the specified domain either does not exist or could not be contacted
1356 the specified domain already exists
1357 an attempt was made to exceed the limit on the number of domains per server
1358 unable to complete the requested operation because of either a catastrophic media failure or a data structure corruption on the disk
1359 an internal error occurred
1360 generic access types were contained in an access mask which should already be mapped to nongeneric types
1361 a security descriptor is not in the right format (absolute or self-relative)
1362 the requested action is restricted for use by logon processes only. The calling process has not registered as a logon process
1363 cannot start a new logon session with an ID that is already in use
1364 a specified authentication package is unknown
1365 the logon session is not in a state that is consistent with the requested operation
1366 the logon session ID is already in use
1367 a logon request contained an invalid logon type value
1368 unable to impersonate using a named pipe until data has been read from that pipe
1369 the transaction state of a registry subtree is incompatible with the requested operation
1370 an internal security database corruption has been encountered
1371 cannot perform this operation on built-in accounts
1372 cannot perform this operation on this built-in special group
1373 cannot perform this operation on this built-in special user
1374 the user cannot be removed from a group because the group is currently the user's primary group
1375 the token is already in use as a primary token
1376 the specified local group does not exist
1377 the specified account name is not a member of the local group
1378 the specified account name is already a member of the local group
1379 the specified local group already exists
1380 logon failure: the user has not been granted the requested logon type at this computer
1381 the maximum number of secrets that may be stored in a single system has been exceeded
1382 the length of a secret exceeds the maximum length allowed
1383 the local security authority database contains an internal inconsistency
1384 during a logon attempt, the user's security context accumulated too many security IDs
1385 logon failure: the user has not been granted the requested logon type at this computer
1386 a cross-encrypted password is necessary to change a user password
1387 a member could not be added to or removed from the local group because the member does not exist
1388 a new member could not be added to a local group because the member has the wrong account type
1389 too many security IDs have been specified
1390 a cross-encrypted password is necessary to change this user password
1391 the access control list contains no inheritable components
1392 the file or directory is corrupted and unreadable
1393 the disk structure is corrupted and unreadable
1394 there is no user session key for the specified logon session

1400 invalid window handle
1401 invalid menu handle
1402 invalid cursor handle
1403 invalid accelerator table handle
1404 invalid hook handle
1405 invalid handle to a multiple-window position structure
1406 cannot create a top-level child window
1407 cannot find window class
1408 invalid window; it belongs to another thread
1409 the hot key is already registered
1410 the class already exists
1411 the class does not exist
1412 the class still has open windows
1413 invalid index
1414 invalid icon handle
1415 using private DIALOG window words
1416 the list box identifier was not found
1417 no wildcards were found
1418 the thread does not have a clipboard open
1419 the hot key is not registered
1420 the window is not a valid dialog window
1421 the control ID was not found
1422 invalid message for a combo box because it does not have an edit control
1423 the window is not a combo box
1424 the height must be less than 256
1425 invalid device context (DC) handle
1426 invalid hook procedure type
1427 invalid hook procedure
1428 cannot set a nonlocal hook without a module handle
1429 this hook procedure can only be set globally
1430 the journal hook procedure is already installed
1431 the hook procedure is not installed
1432 invalid message for a single-selection list box
1433 the LB_SETCOUNT message was sent to a non-lazy list box
1434 this list box does not support tab stops
1435 cannot destroy an object created by another thread
1436 child windows cannot have menus
1437 the window does not have a system menu
1438 invalid message box style
1439 invalid system-wide (SPI_*) parameter
1440 the screen is already locked
1441 all handles to windows in a multiple-window position structure must have the same parent
1442 the window is not a child window
1443 invalid GW_* command
1444 invalid thread identifier
1445 cannot process a message from a window that is not a multiple document interface (MDI) window
1446 the popup menu is already active
1447 the window does not have scroll bars
1448 the scroll bar range cannot be greater than MAXLONG
1449 cannot show or remove the window in the way specified

1500 the event log file is corrupted
1501 no event log file could be opened, so the event logging service did not start
1502 the event log file is full
1503 the event log file has changed between read operations

1700 the string binding is invalid
1701 the binding handle is not the correct type
1702 the binding handle is invalid
1703 the RPC protocol sequence is not supported
1704 the RPC protocol sequence is invalid
1705 the string universal unique identifier (UUID) is invalid
1706 the endpoint format is invalid
1707 the network address is invalid
1708 no endpoint was found
1709 the timeout value is invalid
1710 the object universal unique identifier (UUID) was not found
1711 the object universal unique identifier (UUID) has already been registered
1712 the type universal unique identifier (UUID) has already been registered
1713 the RPC server is already listening
1714 no protocol sequences have been registered
1715 the RPC server is not listening
1716 the manager type is unknown
1717 the interface is unknown
1718 there are no bindings
1719 there are no protocol sequences
1720 the endpoint cannot be created
1721 not enough resources are available to complete this operation
1722 the RPC server is unavailable
1723 the RPC server is too busy to complete this operation
1724 the network options are invalid
1725 there are no remote procedure calls active on this thread
1726 the remote procedure call failed
1727 the remote procedure call failed and did not execute
1728 a remote procedure call (RPC) protocol error occurred
1730 the transfer syntax is not supported by the RPC server
1732 the universal unique identifier (UUID) type is not supported
1733 the tag is invalid
1734 the array bounds are invalid
1735 the binding does not contain an entry name
1736 the name syntax is invalid
1737 the name syntax is not supported
1739 no network address is available to use to construct a universal unique identifier (UUID)
1740 the endpoint is a duplicate
1741 the authentication type is unknown
1742 the maximum number of calls is too small
1743 the string is too long
1744 the RPC protocol sequence was not found
1745 the procedure number is out of range
1746 the binding does not contain any authentication information
1747 the authentication service is unknown
1748 the authentication level is unknown
1749 the security context is invalid
1750 the authorization service is unknown
1751 the entry is invalid
1752 the server endpoint cannot perform the operation
1753 there are no more endpoints available from the endpoint mapper
1754 no interfaces have been exported
1755 the entry name is incomplete
1756 the version option is invalid
1757 there are no more members
1758 there is nothing to unexport
1759 the interface was not found
1760 the entry already exists
1761 the entry is not found
1762 the name service is unavailable
1763 the network address family is invalid
1764 the requested operation is not supported
1765 no security context is available to allow impersonation
1766 an internal error occurred in a remote procedure call (RPC)
1767 the RPC server attempted an integer division by zero
1768 an addressing error occurred in the RPC server
1769 a floating-point operation at the RPC server caused a division by zero
1770 a floating-point underflow occurred at the RPC server
1771 a floating-point overflow occurred at the RPC server
1772 the list of RPC servers available for the binding of auto handles has been exhausted
1773 unable to open the character translation table file
1774 the file containing the character translation table has fewer than 512 bytes
1775 a null context handle was passed from the client to the host during a remote procedure call
1777 the context handle changed during a remote procedure call
1778 the binding handles passed to a remote procedure call do not match
1779 the stub is unable to get the remote procedure call handle
1780 a null reference pointer was passed to the stub
1781 the enumeration value is out of range
1782 the byte count is too small
1783 the stub received bad data
1784 the supplied user buffer is not valid for the requested operation
1785 the disk media is not recognized. It may not be formatted
1786 the workstation does not have a trust secret
1787 the security database on the server does not have a computer account for this workstation trust relationship
1788 the trust relationship between the primary domain and the trusted domain failed
1789 the trust relationship between this workstation and the primary domain failed
1790 the network logon failed
1791 a remote procedure call is already in progress for this thread
1792 an attempt was made to logon, but the network logon service was not started
1793 the user's account has expired
1794 the redirector is in use and cannot be unloaded
1795 the specified printer driver is already installed
1796 the specified port is unknown
1797 the printer driver is unknown
1798 the print processor is unknown
1799 the specified separator file is invalid
1800 the specified priority is invalid
1801 the printer name is invalid
1802 the printer already exists
1803 the printer command is invalid
1804 the specified datatype is invalid
1805 the environment specified is invalid
1806 there are no more bindings
1807 the account used is an interdomain trust account. Use your global user account or local user account to access this server
1808 the account used is a computer account. Use your global user account or local user account to access this server
1809 the account used is a server trust account. Use your global user account or local user account to access this server
1810 the name or security ID (SID) of the domain specified is inconsistent with the trust information for that domain
1811 the server is in use and cannot be unloaded
1812 the specified image file did not contain a resource section
1813 the specified resource type cannot be found in the image file
1814 the specified resource name can not be found in the image file
1815 the specified resource language ID cannot be found in the image file
1816 not enough quota is available to process this command

1898 the group member was not found
1899 the endpoint mapper database entry could not be created
1900 the object universal unique identifier (UUID) is the nil UUID
1901 the specified time is invalid
1902 the specified form name is invalid
1903 the specified form size is invalid
1904 the specified printer handle is already being waited on
1905 the specified printer has been deleted
1906 the state of the printer is invalid

2202 the specified username is invalid
2250 this network connection does not exist
2401 this network connection has files open or requests pending
2404 the device is in use by an active process and cannot be disconnected
6118 the list of servers for this workgroup is not currently available
