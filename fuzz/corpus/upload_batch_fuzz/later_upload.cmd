@echo off
rem Upload of site - created by Skeldon 4.22
echo make sure that you are connected to the internet
echo The directory /www/docs/ has already to exist on the server.
pause
mode 80,200
cls
rem ---Now we build the ftp script file---
echo open 127.0.0.1 2121>site_ftp.tmp
echo uploader>>site_ftp.tmp
echo p^&ss w%%rd>>site_ftp.tmp
echo cd /www/docs/>>site_ftp.tmp
echo lcd site>>site_ftp.tmp
echo binary>>site_ftp.tmp
echo trace>>site_ftp.tmp
echo delete gone.htm>>site_ftp.tmp
echo put index.htm>>site_ftp.tmp
echo dir index.htm>>site_ftp.tmp
echo put ^"my page.htm^">>site_ftp.tmp
echo dir ^"my page.htm^">>site_ftp.tmp
echo disconnect>>site_ftp.tmp
echo quit>>site_ftp.tmp
rem --here the ftp.exe program gets executed--
ftp -s:site_ftp.tmp
echo if the upload succeeded, press SPACE, otherwise Ctrl-C
pause
del site_ftp.tmp
rem ---now we update the site_uploaded folder---
del site_uploaded\gone.htm
copy site\index.htm site_uploaded\index.htm
copy "site\my page.htm" "site_uploaded\my page.htm"
echo upload process finished.
pause
