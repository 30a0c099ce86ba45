[General]
Version=Boomforge v1.0
Comment=Low electronic tom: the FM tom five semitones down
Tuning=-5.00
Stretch=100.0
Filter=0
HighPass=0
FilterEnv=0,100 442000,100 442000,0 
[Tone]
On=1
Level=145
F1=180
F2=120
Droop=25
Phase=0
Envelope=0,100 2000,60 8000,25 15000,0 
[Noise]
On=0
Level=128
Slope=0
Envelope=0,100 1000,10 3000,0 
[Overtones]
On=1
Level=90
F1=180
Wave1=0
Track1=1
F2=270
Wave2=0
Track2=1
Filter=0
Method=1
Param=40
Envelope1=0,100 1500,40 6000,10 12000,0 
Envelope2=0,100 1000,30 5000,0 
[NoiseBand]
On=0
Level=128
F=630
dF=50
Envelope=0,100 1500,20 3750,0 
[NoiseBand2]
On=0
Level=128
F=3150
dF=50
Envelope=0,100 1000,20 2500,0 
[Distortion]
On=0
Clipping=0
Bits=0
Rate=0
