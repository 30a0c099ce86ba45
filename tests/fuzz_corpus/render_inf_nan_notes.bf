[General]
Version=Boomforge v1.0
Tuning=nan
Stretch=inf
Filter=1
HighPass=0
FilterEnv=inf,nan -inf,1e999 nan,nan 
[Tone]
On=1
Level=nan
F1=Cb-1
F2=g#+
Droop=inf
Phase=nan
Envelope=0,inf 100,-inf 1e999,nan 
[Noise]
On=1
Level=-inf
Slope=nan
Envelope=nan,100 
[Overtones]
On=1
Level=181
F1=a-
Wave1=-1
Track1=1
F2=Bb3x50
Wave2=99
Track2=1
Filter=0
Method=7
Param=inf
Envelope1=0,100 4410,0 
Envelope2=0,100 4410,0 
[NoiseBand]
On=1
Level=90
F=e9999999999999999999
dF=50
Envelope=0,100 4410,0 
[NoiseBand2]
On=1
Level=90
F=D#-3+-7
dF=100
Envelope=0,100 4410,0 
[Distortion]
On=1
Clipping=nan
Bits=-7
Rate=inf
